// Whether a file carries a valid Authenticode signature, as far as this
// system can tell. Wine, for one, often cannot: that is said, never taken
// for valid.
#pragma once

#include <string>

namespace doctor {

enum class SignatureState {
  kNotSigned,   // no certificate in the file
  kValid,       // WinVerifyTrust accepts it
  kUntrusted,   // signed, but the chain or the certificate is not trusted here
  kBroken,      // the file changed after it was signed
  kCannotTell,  // signed; this system cannot verify it
};

struct SignatureCheck {
  SignatureState state = SignatureState::kCannotTell;
  std::string detail;  // "not signed", "signed, valid", "... (WinVerifyTrust 0x800B0109)"
};

// hasCertificate: whether the file's security directory holds one (PeImage).
SignatureCheck CheckSignature(const std::wstring& path, bool hasCertificate);

}  // namespace doctor
