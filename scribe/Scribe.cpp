// The exported class CScribe. Every member catches whatever the work below
// it throws (in practice std::bad_alloc), since nothing may cross the DLL's
// boundary, and keeps system error boxes ("no disk in drive") away from the
// caller while it touches the disk.
#include "log/Scribe.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <string>
#include <utility>

#include "scribe/AppendLock.h"
#include "scribe/LogFile.h"
#include "scribe/LogFolder.h"
#include "scribe/LogLine.h"

// Fixed at construction but for the started flag, so that one writer can be
// used from several threads without a lock of its own.
struct CScribe::State {
  explicit State(std::wstring folderPath) : folder(std::move(folderPath)), appendLock(folder) {}

  const std::wstring folder;
  const scribe::AppendLock appendLock;
  std::atomic<bool> started{false};
};

namespace {

// Failures of the disk come back as error codes instead of message boxes,
// for this thread only and for as long as a member is at work.
class QuietErrorMode {
 public:
  QuietErrorMode() : restore_(SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
                                                 &previous_) != FALSE) {}
  ~QuietErrorMode() {
    if (restore_) SetThreadErrorMode(previous_, nullptr);
  }
  QuietErrorMode(const QuietErrorMode&) = delete;
  QuietErrorMode& operator=(const QuietErrorMode&) = delete;

 private:
  DWORD previous_ = 0;
  bool restore_;
};

}  // namespace

CScribe::CScribe(const char* folder) : state_(nullptr) {
  try {
    std::wstring path = scribe::FullFolderPath(folder);
    if (!path.empty()) state_ = new (std::nothrow) State(std::move(path));
  } catch (...) {
    state_ = nullptr;
  }
}

CScribe::~CScribe() { delete state_; }

bool CScribe::StartWriteLog() {
  if (state_ == nullptr) return false;
  state_->started.store(true);
  try {
    const QuietErrorMode quiet;
    return scribe::MakeFolderWithParents(state_->folder);
  } catch (...) {
    return false;
  }
}

bool CScribe::StopWriteLog() {
  if (state_ != nullptr) state_->started.store(false);
  return true;
}

void CScribe::WriteLog(const wchar_t* line) {
  if (state_ == nullptr || line == nullptr || !state_->started.load()) return;
  try {
    const QuietErrorMode quiet;
    // Stamped while the lock is held, so that the lines of a file are in
    // the order of their stamps whichever writer they come from.
    const scribe::AppendLock::Scope locked(state_->appendLock);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string bytes =
        scribe::FormatLogLine(now, GetCurrentProcessId(), GetCurrentThreadId(), line);
    scribe::AppendToLogFile(state_->folder, scribe::DailyFileName(now), bytes);
  } catch (...) {
    // A line that cannot be written is dropped.
  }
}
