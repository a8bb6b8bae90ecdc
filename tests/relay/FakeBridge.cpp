/*
 * Plays the server end of a named pipe for the relay's tests, with overlapped calls so that a
 * silent client can not hang a test. Construction makes the pipe; a test then checks Listening,
 * takes a client with Accept and exchanges bytes with Send and Next. Those waits run through
 * Finish, which shares one event among them, so only one operation may be under way at a time. The
 * pipe's name comes from an environment variable set during static initialisation, before any test
 * runs.
 */
#include "tests/relay/FakeBridge.h"

#include "bridge/pipe/PipeName.h"
#include "tests/relay/TestBound.h"

namespace relay {
namespace {

// The tests' own pipe, in the relays they start too: a bridge that runs on
// this PC keeps the user's.
const bool kTestsOwnPipe = SetEnvironmentVariableW(
    L"NPVISTREL_PIPE", (L"\\\\.\\pipe\\npvistrel-relay-test-" + std::to_wstring(GetCurrentProcessId())).c_str());

}  // namespace

// If the pipe can not be made, pipe_ is INVALID_HANDLE_VALUE and Listening() tells the test so;
// nothing is thrown.
FakeBridge::FakeBridge(DWORD instances) : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), buffer_(64 << 10) {
  // The first instance, or none: a bridge that runs already must not take
  // the test's connections.
  pipe_ = CreateNamedPipeW(bridge::pipe::RelayPipeName().c_str(),
                           PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, instances,
                           64 << 10, 64 << 10, 0, nullptr);
}

FakeBridge::~FakeBridge() {
  HangUp();
  if (event_ != nullptr) CloseHandle(event_);
}

// Waits for one started operation. After a timeout it cancels and then waits for the cancellation
// to complete, because the OVERLAPPED lies on the caller's stack and the system may write to it
// until then.
FakeBridge::Done FakeBridge::Finish(OVERLAPPED* overlapped, DWORD* bytes) {
  if (WaitForSingleObject(overlapped->hEvent, kTestBoundMs) != WAIT_OBJECT_0) {
    CancelIoEx(pipe_, overlapped);
    GetOverlappedResult(pipe_, overlapped, bytes, TRUE);
    return Done::TimedOut;
  }
  return GetOverlappedResult(pipe_, overlapped, bytes, FALSE) ? Done::Yes : Done::Failed;
}

bool FakeBridge::Accept() {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event_;
  if (ConnectNamedPipe(pipe_, &overlapped)) return true;
  // The client connected between the pipe's creation and this call, which Windows reports as an
  // error although the connection stands.
  if (GetLastError() == ERROR_PIPE_CONNECTED) return true;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  DWORD unused = 0;
  return Finish(&overlapped, &unused) == Done::Yes;
}

bool FakeBridge::ClientCame() {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event_;
  if (ConnectNamedPipe(pipe_, &overlapped)) return true;
  const DWORD error = GetLastError();
  // Pending means nobody has connected yet. The wait is withdrawn and seen to its end before the
  // local OVERLAPPED goes out of scope.
  if (error == ERROR_IO_PENDING) {
    CancelIoEx(pipe_, &overlapped);
    DWORD unused = 0;
    GetOverlappedResult(pipe_, &overlapped, &unused, TRUE);
    return false;
  }
  // Connected, or connected and closed already (ERROR_NO_DATA).
  return true;
}

bool FakeBridge::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_;
    DWORD wrote = 0;
    if (!WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    // A write of no bytes counts as failure, since the loop would otherwise never shorten what is
    // left.
    if (Finish(&overlapped, &wrote) != Done::Yes || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// Bytes between at_ and have_ outlast a call: if one read brings two frames, the second is
// returned by the next call without touching the pipe. A frame split over several reads is
// gathered by reader_.
FakeBridge::Read FakeBridge::Next(bridge::pipe::FrameKind* kind, std::string* payload) {
  for (;;) {
    while (at_ < have_) {
      size_t used = 0;
      const auto status = reader_.Add(buffer_.data() + at_, have_ - at_, &used);
      at_ += used;
      if (status == bridge::pipe::FrameReader::Status::Malformed) return Read::Malformed;
      if (status == bridge::pipe::FrameReader::Status::Frame) {
        *kind = reader_.Kind();
        *payload = reader_.Payload();
        return Read::Frame;
      }
    }
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_;
    DWORD got = 0;
    if (!ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      return Read::Ended;
    }
    const Done done = Finish(&overlapped, &got);
    if (done == Done::TimedOut) return Read::TimedOut;
    if (done == Done::Failed) return Read::Ended;
    have_ = got;
    at_ = 0;
  }
}

// May be called twice: the destructor calls it again after a test has hung up.
void FakeBridge::HangUp() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

}  // namespace relay
