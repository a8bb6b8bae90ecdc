// The exported class CScribe. Every member catches whatever the work below
// it throws (in practice std::bad_alloc), since nothing may cross the DLL's
// boundary, and keeps system error boxes ("no disk in drive") away from the
// caller while it touches the disk.
#include "log/Scribe.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "scribe/AppendLock.h"
#include "scribe/LogFile.h"
#include "scribe/LogFolder.h"
#include "scribe/LogLine.h"

// One writer may be used from several threads: the line's buffer and the
// open file are reached only under fileGuard, the started flag is atomic,
// the rest is fixed at construction.
struct CScribe::State {
  explicit State(const std::wstring& folder) : appendLock(folder), file(folder) {}

  const scribe::AppendLock appendLock;
  SRWLOCK fileGuard = SRWLOCK_INIT;
  scribe::LogLine line;
  scribe::DailyLogFile file;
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

class ExclusiveScope {
 public:
  explicit ExclusiveScope(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveScope() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveScope(const ExclusiveScope&) = delete;
  ExclusiveScope& operator=(const ExclusiveScope&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace

CScribe::CScribe(const char* folder) : state_(nullptr) {
  try {
    const std::wstring path = scribe::FullFolderPath(folder);
    if (!path.empty()) state_ = new (std::nothrow) State(path);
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
    return scribe::MakeFolderWithParents(state_->file.folder());
  } catch (...) {
    return false;
  }
}

bool CScribe::StopWriteLog() {
  if (state_ == nullptr) return true;
  state_->started.store(false);
  // Nothing is held open while stopped.
  const ExclusiveScope guarded(state_->fileGuard);
  state_->file.Close();
  return true;
}

void CScribe::WriteLog(const wchar_t* line) {
  if (state_ == nullptr || line == nullptr || !state_->started.load()) return;
  try {
    const QuietErrorMode quiet;
    const ExclusiveScope guarded(state_->fileGuard);
    // The line is made before the folder's lock is taken; its stamp is taken
    // while the lock is held, so that the lines of a file are in the order
    // of their stamps whichever writer they come from.
    scribe::LogLine& bytes = state_->line;
    bytes.Format(GetCurrentProcessId(), GetCurrentThreadId(), line);
    {
      const scribe::AppendLock::Scope locked(state_->appendLock);
      SYSTEMTIME now;
      GetLocalTime(&now);
      bytes.Stamp(now);
      state_->file.Append(now, GetTickCount64(), bytes.data(), bytes.size());
    }
    bytes.Trim();
  } catch (...) {
    // A line that cannot be written is dropped.
  }
}
