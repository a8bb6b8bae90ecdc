#include "bridge/net/PipeListener.h"

#include <sddl.h>

#include <vector>

#include "bridge/net/PageSession.h"
#include "bridge/net/PipeCarriage.h"
#include "bridge/pipe/PipeName.h"

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace bridge {
namespace net {
namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;
constexpr int kStartAttempts = 25;
constexpr int kStartRetryMs = 200;

std::string SystemMessage(DWORD code) { return "Windows error " + std::to_string(code); }

// A descriptor that lets the calling process's user in, and no one else.
bool OwnUserOnly(std::vector<char>* holder, PSECURITY_DESCRIPTOR* descriptor) {
  const std::wstring sid = pipe::OwnUserSid();
  if (sid.empty()) return false;
  const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
    return false;
  const DWORD length = GetSecurityDescriptorLength(made);
  holder->assign(static_cast<const char*>(made), static_cast<const char*>(made) + length);
  LocalFree(made);
  *descriptor = holder->data();
  return true;
}

}  // namespace

PipeListener::PipeListener(boost::asio::io_context& io, Context& context, std::wstring name)
    : io_(io), context_(context), name_(std::move(name)), retry_(io) {}

PipeListener::~PipeListener() {
  if (waiting_ != INVALID_HANDLE_VALUE) CloseHandle(waiting_);
}

HANDLE PipeListener::NewInstance(bool first, DWORD* error) {
  std::vector<char> holder;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
  if (!OwnUserOnly(&holder, &attributes.lpSecurityDescriptor)) {
    *error = GetLastError();
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE pipe = CreateNamedPipeW(
      name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
      kPipeBufferBytes, kPipeBufferBytes, 0, &attributes);
  if (pipe == INVALID_HANDLE_VALUE) *error = GetLastError();
  return pipe;
}

void PipeListener::Start() {
  if (closed_) return;
  DWORD code = 0;
  waiting_ = NewInstance(true, &code);
  if (waiting_ != INVALID_HANDLE_VALUE) {
    if (attempts_ > 0) context_.backend.Log("the browser extension's pipe is served");
    return Accept();
  }
  const bool taken = code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY;
  if (!taken || ++attempts_ > kStartAttempts) {
    context_.backend.Log(std::string("the browser extension's pipe is not served: ") +
                         (taken ? "another program holds its name" : "it can not be made") + " (" +
                         SystemMessage(code) + ")");
    return;
  }
  retry_.expires_after(std::chrono::milliseconds(kStartRetryMs));
  retry_.async_wait([self = shared_from_this()](boost::beast::error_code ec) {
    if (!ec) self->Start();
  });
}

void PipeListener::Accept() {
  if (closed_) return;
  if (waiting_ == INVALID_HANDLE_VALUE) {
    DWORD code = 0;
    waiting_ = NewInstance(false, &code);
    if (waiting_ == INVALID_HANDLE_VALUE) {
      context_.backend.Log("the pipe takes no further connection: " + SystemMessage(code));
      return;
    }
  }
  auto handle = std::make_shared<boost::asio::windows::stream_handle>(io_);
  boost::beast::error_code ec;
  handle->assign(waiting_, ec);
  if (ec) {
    context_.backend.Log("the pipe can not be served: " + ec.message());
    return;
  }
  waiting_ = INVALID_HANDLE_VALUE;  // the stream handle owns it now
  boost::asio::windows::overlapped_ptr connected(
      io_, [self = shared_from_this(), handle](boost::beast::error_code e, size_t) {
        if (self->closed_) return;
        if (e && e.value() != ERROR_NO_DATA) {
          // A client that came and went is nothing; anything else would
          // come again with every new instance.
          self->context_.backend.Log("the pipe takes no further connection: " + e.message());
          return;
        }
        if (!e) {
          auto session = std::make_shared<PageSession<PipeCarriage>>(self->context_, PipeCarriage(std::move(*handle)),
                                                                      std::string());
          self->context_.open.Add(session);
          session->Start();
        }
        self->Accept();
      });
  const BOOL done = ConnectNamedPipe(handle->native_handle(), connected.get());
  const DWORD code = GetLastError();
  if (!done && code == ERROR_PIPE_CONNECTED) {
    connected.complete(boost::beast::error_code(), 0);
  } else if (!done && code != ERROR_IO_PENDING) {
    connected.complete(boost::beast::error_code(static_cast<int>(code), boost::asio::error::get_system_category()),
                       0);
  } else {
    connected.release();
  }
  waitingStream_ = handle;
}

void PipeListener::Close() {
  closed_ = true;
  retry_.cancel();
  if (auto waiting = waitingStream_.lock()) {
    boost::beast::error_code ignored;
    waiting->close(ignored);
  }
}

}  // namespace net
}  // namespace bridge
