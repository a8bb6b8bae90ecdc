// Folder names and folder creation with kernel32 alone (no shell), so that
// long paths and any process, with or without a desktop, are served alike.
#include "scribe/LogFolder.h"

#include <windows.h>

#include <vector>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the parent of path ends, or 0 when path has no parent that could be
// made: a drive root ("C:\") or a share ("\\server\share") exists or not,
// it is never created.
size_t ParentLength(const std::wstring& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  if (end == 0 || path[end - 1] == L':' || path[end - 1] == L'?') return 0;
  return end;
}

bool MakeFolder(const std::wstring& path, int depth) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return IsFolder(path);
  // A path of more than a few hundred folders is not a log folder.
  if (error != ERROR_PATH_NOT_FOUND || depth > 256) return false;
  const size_t parentLength = ParentLength(path);
  if (parentLength == 0 || !MakeFolder(path.substr(0, parentLength), depth + 1)) return false;
  // Another writer may have made it in the meantime.
  return CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

}  // namespace

namespace scribe {

std::wstring FullFolderPath(const char* ansiFolder) {
  if (ansiFolder == nullptr || *ansiFolder == 0) return std::wstring();
  const int units = MultiByteToWideChar(CP_ACP, 0, ansiFolder, -1, nullptr, 0);
  if (units <= 1) return std::wstring();
  std::vector<wchar_t> wide(static_cast<size_t>(units));
  if (MultiByteToWideChar(CP_ACP, 0, ansiFolder, -1, wide.data(), units) != units) {
    return std::wstring();
  }
  const DWORD needed = GetFullPathNameW(wide.data(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> full(needed);
  const DWORD length = GetFullPathNameW(wide.data(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::wstring();
  std::wstring path(full.data(), length);
  // "C:\logs\" and "C:\logs" are one folder; "C:\" keeps its separator.
  while (path.size() > 1 && IsSeparator(path.back()) && path[path.size() - 2] != L':') {
    path.pop_back();
  }
  return path;
}

bool MakeFolderWithParents(const std::wstring& folder) {
  return !folder.empty() && MakeFolder(folder, 0);
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
  return folder + L'\\' + name;
}

}  // namespace scribe
