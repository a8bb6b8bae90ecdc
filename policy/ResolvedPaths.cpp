#include "policy/ResolvedPaths.h"

#include "policy/PathText.h"

#include <windows.h>

#include <mutex>
#include <unordered_map>

namespace policy {
namespace {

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

Resolution AskedNow(const std::wstring& existing) { return Resolution{ResolvedNow(existing), GetTickCount()}; }

// Resolutions made lately, by the text they were made for, each kept while
// what it was built on is fresh. A page cannot fill it beyond kMostKept: it
// starts again when full.
class KeptResolutions {
 public:
  Resolution Resolve(const std::wstring& text, Resolution (*resolve)(const std::wstring&)) {
    const std::wstring key = UpperPath(text);
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto kept = kept_.find(key);
      if (kept != kept_.end() && GetTickCount() - kept->second.askedAt <= kResolvedFolderKeepMs)
        return kept->second;
    }
    Resolution resolved = resolve(text);
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() >= kMostKept) kept_.clear();
    kept_[key] = resolved;
    return resolved;
  }

 private:
  static constexpr size_t kMostKept = 256;
  std::mutex lock_;
  std::unordered_map<std::wstring, Resolution> kept_;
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

Resolution ComparableNow(const std::wstring& full) {
  Resolution resolved = ResolvedPath(full);
  resolved.path = UpperPath(std::move(resolved.path));
  return resolved;
}

// Moves the last component of `existing` (after its root) to the front of
// `rest`.
void StepUp(std::wstring& existing, std::wstring& rest, size_t root) {
  size_t cut = existing.size();
  while (cut > root && !IsPathSeparator(existing[cut - 1])) --cut;
  rest = existing.substr(cut) + (rest.empty() ? L"" : L"\\" + rest);
  existing.resize(cut > root ? cut - 1 : root);
}

}  // namespace

Resolution ResolvedPath(const std::wstring& full) {
  std::wstring existing = full;
  std::wstring rest;
  const size_t root = RootLength(full);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  while (existing.size() > root && (attributes = GetFileAttributesW(existing.c_str())) == INVALID_FILE_ATTRIBUTES)
    StepUp(existing, rest, root);
  Resolution resolved;
  if (existing.size() <= root || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    resolved = ExistingFolders().Resolve(existing, AskedNow);
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    resolved = AskedNow(existing);  // a file that is a link: where it leads now
  } else {
    StepUp(existing, rest, root);  // a plain file lies where its folder leads
    resolved = ExistingFolders().Resolve(existing, AskedNow);
  }
  if (rest.empty()) return resolved;
  if (!resolved.path.empty() && !IsPathSeparator(resolved.path.back())) resolved.path += L'\\';
  resolved.path += rest;
  return resolved;
}

std::wstring ResolvedForComparison(const std::wstring& full) {
  return ComparedPaths().Resolve(full, ComparableNow).path;
}

}  // namespace policy
