/*
 * Connects to a named pipe as its client and moves bytes through it. Open has to return Yes before
 * Read or Write is used; it tries again while the pipe is missing or busy, and gives up a
 * connection whose server belongs to another user. Read and Write each start an overlapped call
 * and wait for its end on an event of their own, so neither wakes the other.
 */
#include "relay/BridgePipe.h"

#include "relay/PipeServerUser.h"

namespace relay {

BridgePipe::BridgePipe()
    : readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), writeDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BridgePipe::~BridgePipe() {
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  if (readDone_ != nullptr) CloseHandle(readDone_);
  if (writeDone_ != nullptr) CloseHandle(writeDone_);
}

BridgePipe::Opened BridgePipe::Open(const std::wstring& name, DWORD* error) {
  *error = ERROR_SUCCESS;
  if (readDone_ == nullptr || writeDone_ == nullptr) {
    *error = GetLastError();
    return Opened::Failed;
  }
  const ULONGLONG started = GetTickCount64();
  // Counted from the start, not from the first busy answer: a pipe that appears after 2.5 seconds
  // and is busy then gives Busy at once.
  const ULONGLONG deadline = started + kBusyWaitMs;
  for (;;) {
    // The bridge learns who the relay is and nothing more: it can not act
    // as the relay's user with what the pipe gives it.
    pipe_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE) break;
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND) {
      if (GetTickCount64() - started >= kStartingWaitMs) return Opened::NotRunning;
      Sleep(100);
      continue;
    }
    if (failure != ERROR_PIPE_BUSY) {
      *error = failure;
      return Opened::Failed;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return Opened::Busy;
    // Success reserves nothing: another client may take the free instance first, hence the new
    // round. The time passed is at least 1, as 0 would mean the pipe's default timeout.
    if (!WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now))) {
      const DWORD waited = GetLastError();
      if (waited == ERROR_FILE_NOT_FOUND) return Opened::NotRunning;
      if (waited == ERROR_SEM_TIMEOUT) return Opened::Busy;
      *error = waited;
      return Opened::Failed;
    }
  }
  if (FindPipeServerUser(pipe_) == PipeServerUser::Other) {
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    return Opened::OtherUser;
  }
  return Opened::Yes;
}

bool BridgePipe::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = writeDone_;
    const DWORD size = static_cast<DWORD>(bytes.size());
    DWORD wrote = 0;
    if (!WriteFile(pipe_, bytes.data(), size, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) return false;
    // A write of 0 bytes counts as failure, or the loop would never end.
    if (!GetOverlappedResult(pipe_, &overlapped, &wrote, TRUE) || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

bool BridgePipe::Read(char* buffer, DWORD size, DWORD* got) {
  *got = 0;
  // Has to outlive the read, as must `buffer`; the waiting GetOverlappedResult below sees to it.
  OVERLAPPED overlapped = {};
  overlapped.hEvent = readDone_;
  if (!ReadFile(pipe_, buffer, size, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(pipe_, &overlapped, got, TRUE) != FALSE;
}

}  // namespace relay
