#include "tools/doctor/Signature.h"

#include <windows.h>
// After windows.h, whose types they use.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

#include "host/TextUtf8.h"

namespace doctor {
namespace {

// The signer's name from the verification's state, "" when it is not there.
std::string SignerName(HANDLE state) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
  CRYPT_PROVIDER_SGNR* signer =
      provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr ||
      signer->pasCertChain[0].pCert == nullptr)
    return std::string();
  wchar_t name[256] = {};
  if (CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                         name, 256) <= 1)
    return std::string();
  return host::WideToUtf8(name);
}

std::string Hex(LONG status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
  return text;
}

}  // namespace

SignatureCheck CheckSignature(const std::wstring& path, bool hasCertificate) {
  SignatureCheck check;
  if (!hasCertificate) {
    check.state = SignatureState::kNotSigned;
    check.detail = "not signed";
    return check;
  }
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  // No network: a counter PC may have none, and the check must not hang.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  const std::string signer = SignerName(data.hWVTStateData);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  const std::string code = " (WinVerifyTrust " + Hex(status) + ")";
  switch (static_cast<unsigned long>(status)) {
    case ERROR_SUCCESS:
      check.state = SignatureState::kValid;
      check.detail = signer.empty() ? "signed, valid" : "signed by " + signer + ", valid";
      break;
    case static_cast<unsigned long>(TRUST_E_BAD_DIGEST):
      check.state = SignatureState::kBroken;
      check.detail = "signed, but the file was changed after signing" + code;
      break;
    case static_cast<unsigned long>(CERT_E_UNTRUSTEDROOT):
    case static_cast<unsigned long>(CERT_E_CHAINING):
    case static_cast<unsigned long>(CERT_E_EXPIRED):
    case static_cast<unsigned long>(CERT_E_REVOKED):
    case static_cast<unsigned long>(TRUST_E_EXPLICIT_DISTRUST):
    case static_cast<unsigned long>(CERT_E_UNTRUSTEDTESTROOT):
      check.state = SignatureState::kUntrusted;
      check.detail = "signed" + (signer.empty() ? "" : " by " + signer) +
                     ", but the certificate is not trusted here" + code;
      break;
    default:
      check.state = SignatureState::kCannotTell;
      check.detail = "signed; this system cannot tell whether validly" + code;
      break;
  }
  return check;
}

}  // namespace doctor
