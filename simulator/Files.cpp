/*
 * Checks paths and moves whole files between disk and a byte string, turning Windows failures into
 * the simulator's codes. WriteWholeFile first runs CheckOutputPath, which looks only at the folder
 * that FolderOf cuts from the path. Reading and writing both go in pieces, and both close their
 * handle on each way out.
 */
#include "simulator/Files.h"

#include <windows.h>

#include <algorithm>

#include "simulator/SimulatorControl.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of path, without its last separator; empty for a name
// alone. "C:\a.jpg" gives "C:\", so that the root is asked for as a folder.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) {
    // A name on a drive without a separator, such as "C:a.jpg", gives "C:", that drive's current
    // folder.
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : std::wstring();
  }
  if (last == 0 || (last == 2 && path[1] == L':')) return path.substr(0, last + 1);
  return path.substr(0, last);
}

}  // namespace

std::wstring ExtensionOf(const wchar_t* path) {
  if (path == nullptr) return std::wstring();
  const std::wstring text = path;
  const std::size_t dot = text.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring();
  for (std::size_t i = dot + 1; i < text.size(); ++i) {
    // In "C:\v1.2\photo" the last dot belongs to the folder, so the file has no extension.
    if (IsSeparator(text[i])) return std::wstring();
  }
  return text.substr(dot);
}

bool IsFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring FullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(path, MAX_PATH * 2, full, nullptr);
  // 0 means failure; when the buffer is too small, the call returns the size it needs, which the
  // upper limit catches.
  return length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : std::wstring(path);
}

int CheckOutputPath(const wchar_t* path) {
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  const std::wstring folder = FolderOf(path);
  if (folder.empty()) return 0;  // the current folder
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return kQelSimFolderMissing;
  }
  return 0;
}

int WriteWholeFile(const wchar_t* path, const std::string& bytes) {
  const int checked = CheckOutputPath(path);
  if (checked != 0) return checked;
  // Share mode 0 keeps others from opening the file while it is half written.
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kQelSimFileNotWritten;
  bool written = true;
  std::size_t offset = 0;
  while (written && offset < bytes.size()) {
    // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 16 MiB: 40 MiB is
    // written as 16, 16 and 8.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - offset, 1u << 24));
    DWORD count = 0;
    written = WriteFile(file, bytes.data() + offset, piece, &count, nullptr) && count == piece;
    offset += piece;
  }
  // The handle has to be closed before DeleteFileW, which would fail on a file held open without
  // sharing.
  CloseHandle(file);
  if (!written) {
    DeleteFileW(path);
    return kQelSimFileNotWritten;
  }
  return 0;
}

int ReadWholeFile(const wchar_t* path, std::size_t maxBytes, std::string* bytes) {
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kQelSimFileMissing;
  LARGE_INTEGER size = {};
  // The size is tested before the buffer is allocated, so maxBytes also limits the memory used. A
  // size that can't be read gives the same code.
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    CloseHandle(file);
    return kQelSimFileTooLarge;
  }
  bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t offset = 0;
  bool complete = true;
  while (complete && offset < bytes->size()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - offset, 1u << 24));
    DWORD count = 0;
    // A read that succeeds with 0 bytes means the end of the file; without this test a file that
    // shrank meanwhile would keep the loop going for ever.
    complete = ReadFile(file, &(*bytes)[offset], piece, &count, nullptr) && count > 0;
    offset += count;
  }
  CloseHandle(file);
  bytes->resize(offset);
  return 0;
}
