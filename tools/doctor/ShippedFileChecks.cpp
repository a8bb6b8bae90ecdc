#include "tools/doctor/ShippedFileChecks.h"

#include <windows.h>

#include <bcrypt.h>

#include <cctype>
#include <fstream>

#include "host/TextUtf8.h"
#include "tools/doctor/FileChecks.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"
#include "tools/doctor/PeImage.h"

namespace doctor {

const wchar_t kShippedHashesFile[] = L"npVistrel.sha256";

namespace {

struct ShippedFile {
  std::string hash;
  std::string name;
};

// "<64 hex digits>  <name>" a line, as sha256sum writes it; false when the
// file is missing or a line is not of that form.
bool ReadHashes(const std::wstring& path, std::vector<ShippedFile>* files) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 67 || line.compare(64, 2, "  ") != 0) return false;
    ShippedFile file{line.substr(0, 64), line.substr(66)};
    for (char& c : file.hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (file.hash.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    files->push_back(file);
  }
  return true;
}

// A vendor's camera SDK put in the place of the one the package carried
// (the MSI's SDKDIR does that): the files group's camera SDK line tells it.
bool IsVendorSdkInPlace(const std::wstring& path) {
  PeImage image;
  std::string error;
  return ReadPeImage(path, &image, &error) && !IsVirtualCamera(image);
}

std::string FileSha256(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  std::vector<unsigned char> block(1 << 16);
  DWORD read = 0;
  while (done && ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr) &&
         read > 0)
    done = BCryptHashData(hash, block.data(), read, 0) == 0;
  done = done && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  CloseHandle(file);
  if (!done) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

}  // namespace

void CheckShippedFiles(const std::wstring& folder, std::vector<Finding>& all) {
  FindingList findings(all, "files");
  const std::wstring manifest = folder + L"\\" + kShippedHashesFile;
  std::vector<ShippedFile> files;
  if (!IsFile(manifest)) {
    findings.Warning("as shipped",
                     "no " + Utf8(kShippedHashesFile) + " beside the plug-in in " + Utf8(folder) +
                         ": whether the files are the ones the package shipped cannot be told",
                     "install with the package's setup program or MSI, which put it there");
    return;
  }
  if (!ReadHashes(manifest, &files) || files.empty()) {
    findings.Fault("as shipped", Utf8(manifest) + " is damaged (not SHA-256 and a name a line)",
                   ReinstallFilesTodo());
    return;
  }
  std::vector<std::string> differ, missing, sdkReplaced;
  for (const ShippedFile& file : files) {
    const std::wstring path = folder + L"\\" + host::Utf8ToWide(file.name);
    if (!IsFile(path)) {
      missing.push_back(file.name);
      continue;
    }
    if (FileSha256(path) == file.hash) continue;
    if (_wcsicmp(host::Utf8ToWide(file.name).c_str(), kSdkDll) == 0 && IsVendorSdkInPlace(path))
      sdkReplaced.push_back(file.name);
    else
      differ.push_back(file.name);
  }
  std::string found;
  if (!differ.empty()) found = "differs from what was shipped: " + Joined(differ);
  if (!missing.empty())
    found += (found.empty() ? "" : "; ") + std::string("missing: ") + Joined(missing);
  if (!found.empty()) {
    std::vector<std::string> replace = differ;
    replace.insert(replace.end(), missing.begin(), missing.end());
    findings.Fault("as shipped", found + " (against " + Utf8(manifest) + ")",
                   "put the package's " + Joined(replace) + " back: " + ReinstallFilesTodo());
  } else if (!sdkReplaced.empty()) {
    findings.Warning("as shipped",
                     "all " + std::to_string(files.size()) + " files of " + Utf8(manifest) +
                         " as shipped but QelCameraInterface.dll, a vendor's camera SDK put in "
                         "the place of the one the package carried",
                     "nothing, if it was given on purpose (the MSI's SDKDIR)");
  } else {
    findings.Ok("as shipped", "all " + std::to_string(files.size()) + " files of " +
                                  Utf8(manifest) + " as shipped");
  }
}

}  // namespace doctor
