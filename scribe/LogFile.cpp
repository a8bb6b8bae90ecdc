// The file is opened for every line and closed after it: a log folder that a
// user cleans up, or a file that another program rotates, is picked up again
// with the next line, and no handle keeps the file from being deleted.
#include "scribe/LogFile.h"

#include <windows.h>

#include "scribe/LogFolder.h"

namespace {

// Without FILE_WRITE_DATA every write goes to the end of the file, whatever
// the file pointer of this or any other handle says.
HANDLE OpenForAppending(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_APPEND_DATA,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsMissingPath(DWORD error) {
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND;
}

}  // namespace

namespace scribe {

bool AppendToLogFile(const std::wstring& folder, const std::wstring& fileName,
                     const std::string& bytes) {
  if (bytes.size() > MAXDWORD) return false;
  const std::wstring path = PathInFolder(folder, fileName);
  HANDLE file = OpenForAppending(path);
  if (file == INVALID_HANDLE_VALUE && IsMissingPath(GetLastError()) &&
      MakeFolderWithParents(folder)) {
    file = OpenForAppending(path);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  // A short write is not continued: a second write could land after another
  // writer's line and split this one.
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace scribe
