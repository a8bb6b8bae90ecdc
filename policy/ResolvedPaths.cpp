#include "policy/ResolvedPaths.h"

#include <windows.h>

#include <cwctype>
#include <mutex>
#include <unordered_map>

namespace policy {
namespace {

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

bool IsUnc(const std::wstring& path) {
  return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

// One existing file or folder as the file system has it, asked anew.
std::wstring ResolvedNow(const std::wstring& existing) {
  std::wstring resolved = existing;
  const HANDLE handle =
      CreateFileW(existing.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH * 4,
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < MAX_PATH * 4) resolved = WithoutLongPrefix(buffer);
    CloseHandle(handle);
  } else {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetLongPathNameW(existing.c_str(), buffer, MAX_PATH * 4);
    if (length > 0 && length < MAX_PATH * 4) resolved = buffer;
  }
  while (!resolved.empty() && IsPathSeparator(resolved.back()) && resolved.size() > 3)
    resolved.pop_back();
  return resolved;
}

// Resolutions made lately, by the text they were made for. A page cannot
// fill it beyond kMostKept: it starts again when full.
class KeptResolutions {
 public:
  std::wstring Resolve(const std::wstring& text, std::wstring (*resolve)(const std::wstring&)) {
    const std::wstring key = Upper(text);
    const DWORD now = GetTickCount();
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto kept = kept_.find(key);
      if (kept != kept_.end() && now - kept->second.at <= kResolvedFolderKeepMs)
        return kept->second.resolved;
    }
    std::wstring resolved = resolve(text);
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() >= kMostKept) kept_.clear();
    kept_[key] = Kept{now, resolved};
    return resolved;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock_);
    kept_.clear();
  }

 private:
  static constexpr size_t kMostKept = 256;
  struct Kept {
    DWORD at;
    std::wstring resolved;
  };
  std::mutex lock_;
  std::unordered_map<std::wstring, Kept> kept_;
};

// Never destroyed: a call while the process unloads still finds them.
KeptResolutions& ExistingFolders() {
  static KeptResolutions* const kept = new KeptResolutions;
  return *kept;
}
KeptResolutions& ComparedPaths() {
  static KeptResolutions* const kept = new KeptResolutions;
  return *kept;
}

std::wstring ResolvedForComparisonNow(const std::wstring& full) { return Upper(ResolvedPath(full)); }

}  // namespace

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t RootLength(const std::wstring& full) {
  if (!IsUnc(full)) return full.size() >= 3 ? 3 : full.size();
  size_t at = 2;
  for (int part = 0; part < 2 && at < full.size(); ++part) {
    while (at < full.size() && !IsPathSeparator(full[at])) ++at;
    if (at < full.size()) ++at;
  }
  return at;
}

std::wstring ResolvedPath(const std::wstring& full) {
  std::wstring existing = full;
  std::wstring rest;
  const size_t root = RootLength(full);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  while (existing.size() > root && (attributes = GetFileAttributesW(existing.c_str())) == INVALID_FILE_ATTRIBUTES) {
    size_t cut = existing.size();
    while (cut > root && !IsPathSeparator(existing[cut - 1])) --cut;
    rest = existing.substr(cut) + (rest.empty() ? L"" : L"\\" + rest);
    existing.resize(cut > root ? cut - 1 : root);
  }
  std::wstring resolved;
  if (existing.size() <= root || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    resolved = ExistingFolders().Resolve(existing, ResolvedNow);
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    resolved = ResolvedNow(existing);  // a file that is a link: where it leads now
  } else {
    // A plain file lies where its folder leads.
    size_t cut = existing.size();
    while (cut > root && !IsPathSeparator(existing[cut - 1])) --cut;
    rest = existing.substr(cut) + (rest.empty() ? L"" : L"\\" + rest);
    existing.resize(cut > root ? cut - 1 : root);
    resolved = ExistingFolders().Resolve(existing, ResolvedNow);
  }
  if (rest.empty()) return resolved;
  if (!resolved.empty() && !IsPathSeparator(resolved.back())) resolved += L'\\';
  return resolved + rest;
}

std::wstring ResolvedForComparison(const std::wstring& full) {
  return ComparedPaths().Resolve(full, ResolvedForComparisonNow);
}

void ForgetResolvedFolders() {
  ExistingFolders().Forget();
  ComparedPaths().Forget();
}

}  // namespace policy
