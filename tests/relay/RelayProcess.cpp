/*
 * Runs npvistrel-relay.exe behind two pipes and lets a test exchange length-prefixed JSON messages
 * with it. The constructor makes the pipes, starts the process and then a reader thread, which
 * cuts the output into messages and queues them for Next. The test's own thread writes straight to
 * the input pipe. The queue and the pause and end flags are shared by the two threads under lock_,
 * with arrived_ signalled at each change. The destructor has to end the process before it joins
 * the reader, which could otherwise wait on an output that stays open.
 */
#include "tests/relay/RelayProcess.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <chrono>
#include <vector>

#include "relay/NativeMessageFraming.h"
#include "tests/relay/TestBound.h"

namespace relay {
namespace {

std::wstring RelayPath() {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD size = 0;
  // The call returns the buffer's full size when the path was cut off, so equality means trying
  // again with twice the room: 260, then 520.
  while ((size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
    path.resize(path.size() * 2);
  }
  std::wstring folder(path.data(), size);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"npvistrel-relay.exe";
}

// Reads exactly `size` bytes; false at the end of the output.
bool ReadExactly(HANDLE from, char* into, size_t size) {
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(from, into, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
    into += got;
    size -= got;
  }
  return true;
}

}  // namespace

RelayProcess::RelayProcess() {
  // Both ends of each pipe are made inheritable, so the test's own are taken out below: a copy of
  // input_ in the child would keep its input open after CloseInput.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE childInput = nullptr;
  HANDLE childOutput = nullptr;
  if (!CreatePipe(&childInput, &input_, &inherited, 0)) return;
  if (!CreatePipe(&output_, &childOutput, &inherited, 0)) return;
  // Only the child's ends are inherited.
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = nothing;
  PROCESS_INFORMATION started = {};
  // As browsers start it: the extension's origin as its argument.
  std::wstring commandLine = L"\"" + RelayPath() + L"\" chrome-extension://npvistrel-test/";
  if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &started)) {
    process_ = started.hProcess;
    CloseHandle(started.hThread);
  }
  // The child has its own copies by now. Were childOutput kept open here, ReadFile on output_
  // would not fail when the relay ends, and the reader would never finish.
  CloseHandle(childInput);
  CloseHandle(childOutput);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (process_ != nullptr) reader_ = std::thread(&RelayProcess::ReadOutput, this);
}

RelayProcess::~RelayProcess() {
  // Its end of the pipe goes only with the process: the next test's bridge
  // must be the pipe's first instance again.
  if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, kTestBoundMs);
  }
  CloseInput();
  if (reader_.joinable()) reader_.join();
  if (output_ != nullptr) CloseHandle(output_);
  if (process_ != nullptr) CloseHandle(process_);
}

void RelayProcess::ReadOutput() {
  for (;;) {
    {
      // The pause is looked at only between messages, so one already being read is still queued.
      // The lock is let go before the read, which may block for long.
      std::unique_lock<std::mutex> hold(lock_);
      arrived_.wait(hold, [this] { return !paused_; });
    }
    char length[4];
    std::string json;
    bool whole = ReadExactly(output_, length, 4);
    if (whole) {
      uint32_t size = 0;
      // The length is little-endian: 2C 01 00 00 gives 300. Without the cast to unsigned char a
      // byte above 127 would be sign-extended into the higher bits.
      for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<unsigned char>(length[i])) << (8 * i);
      json.resize(size);
      whole = ReadExactly(output_, &json[0], size);
      if (!whole) ADD_FAILURE() << "the relay's output ended inside a message of " << size << " bytes";
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!whole) {
      outputEnded_ = true;
      arrived_.notify_all();
      return;
    }
    messages_.push_back(std::move(json));
    arrived_.notify_all();
  }
}

bool RelayProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (input_ == nullptr || !WriteFile(input_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) {
      return false;
    }
    bytes.remove_prefix(wrote);
  }
  return true;
}

bool RelayProcess::Send(const std::string& json) { return Write(FormatNativeMessage(json)); }

void RelayProcess::CloseInput() {
  if (input_ == nullptr) return;
  CloseHandle(input_);
  input_ = nullptr;
}

RelayProcess::Got RelayProcess::Next(std::string* json) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!arrived_.wait_for(hold, std::chrono::milliseconds(kTestBoundMs),
                         [this] { return !messages_.empty() || outputEnded_; })) {
    return Got::TimedOut;
  }
  // Messages queued before the output ended are handed out first.
  if (messages_.empty()) return Got::Ended;
  *json = std::move(messages_.front());
  messages_.pop_front();
  return Got::Message;
}

void RelayProcess::PauseReading(bool paused) {
  std::lock_guard<std::mutex> hold(lock_);
  paused_ = paused;
  arrived_.notify_all();
}

size_t RelayProcess::PrivateBytes() const {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (process_ == nullptr || !GetProcessMemoryInfo(process_, &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;
}

bool RelayProcess::Exited(DWORD* exitCode) {
  // The wait comes first because GetExitCodeProcess succeeds on a running process too, with
  // STILL_ACTIVE as its code.
  if (process_ == nullptr || WaitForSingleObject(process_, kTestBoundMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(process_, exitCode) != FALSE;
}

}  // namespace relay
