#include "scribe/LogFile.h"

#include <utility>

#include "scribe/LogFolder.h"
#include "scribe/LogLine.h"

namespace {

// Without FILE_WRITE_DATA every write goes to the end of the file, whatever
// the file pointer of this or any other handle says. The attributes are
// read to tell whether the file is still the one at the path.
HANDLE OpenForAppending(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsMissingPath(DWORD error) {
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND;
}

long long Ticks(const FILETIME& time) {
  return static_cast<long long>(static_cast<unsigned long long>(time.dwHighDateTime) << 32 |
                                time.dwLowDateTime);
}

}  // namespace

namespace scribe {

DailyLogFile::DailyLogFile(std::wstring folder)
    : folder_(std::move(folder)),
      file_(INVALID_HANDLE_VALUE),
      year_(0),
      month_(0),
      day_(0),
      openedAt_(0),
      hadLine_(false),
      lastLineAt_(0) {}

DailyLogFile::~DailyLogFile() { Close(); }

void DailyLogFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

// The file at the path and the open file are one when the path names a file
// of the open file's size and times: the lines are appended under the
// writers' lock, so nothing changes them between the two looks. A file
// that took the path's name since has been written at other moments, or is
// of another size. Much cheaper than opening the path: two queries of the
// open file and one of the path's attributes.
bool DailyLogFile::IsAtItsPath() const {
  WIN32_FILE_ATTRIBUTE_DATA atPath;
  if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &atPath) ||
      (atPath.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(file_, FileStandardInfo, &standard, sizeof standard) ||
      standard.DeletePending || standard.NumberOfLinks == 0 ||
      !GetFileInformationByHandleEx(file_, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  const long long pathSize =
      static_cast<long long>(static_cast<unsigned long long>(atPath.nFileSizeHigh) << 32 |
                             atPath.nFileSizeLow);
  return pathSize == standard.EndOfFile.QuadPart &&
         Ticks(atPath.ftLastWriteTime) == basic.LastWriteTime.QuadPart &&
         Ticks(atPath.ftCreationTime) == basic.CreationTime.QuadPart;
}

bool DailyLogFile::Open(const SYSTEMTIME& date, ULONGLONG tick) {
  path_ = PathInFolder(folder_, DailyFileName(date));
  file_ = OpenForAppending(path_);
  if (file_ == INVALID_HANDLE_VALUE && IsMissingPath(GetLastError()) &&
      MakeFolderWithParents(folder_)) {
    file_ = OpenForAppending(path_);
  }
  year_ = date.wYear;
  month_ = date.wMonth;
  day_ = date.wDay;
  openedAt_ = tick;
  return file_ != INVALID_HANDLE_VALUE;
}

bool DailyLogFile::WriteWhole(const char* bytes, DWORD size, DWORD* written) const {
  *written = 0;
  return WriteFile(file_, bytes, size, written, nullptr) && *written == size;
}

bool DailyLogFile::Append(const SYSTEMTIME& date, ULONGLONG tick, const char* bytes,
                          size_t size) {
  const bool quickSuccession = hadLine_ && tick - lastLineAt_ < kQuickSuccessionMilliseconds;
  hadLine_ = true;
  lastLineAt_ = tick;
  if (file_ != INVALID_HANDLE_VALUE &&
      (!quickSuccession || tick - openedAt_ >= kLongestOpenMilliseconds || date.wYear != year_ ||
       date.wMonth != month_ || date.wDay != day_ || !IsAtItsPath())) {
    Close();
  }
  bool written = false;
  if (size <= MAXDWORD) {
    const bool wasOpen = file_ != INVALID_HANDLE_VALUE;
    DWORD count = 0;
    if (wasOpen || Open(date, tick)) written = WriteWhole(bytes, static_cast<DWORD>(size), &count);
    // A short write is not continued: a second write could land after
    // another writer's line and split this one. A file kept open from an
    // earlier line may have gone stale (its volume went away and came back).
    if (!written && wasOpen && count == 0) {
      Close();
      if (Open(date, tick)) written = WriteWhole(bytes, static_cast<DWORD>(size), &count);
    }
  }
  if (!written || !quickSuccession) Close();
  return written;
}

}  // namespace scribe
