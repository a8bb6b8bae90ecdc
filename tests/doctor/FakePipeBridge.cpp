#include "tests/doctor/FakePipeBridge.h"

#include <utility>

#include "bridge/pipe/PipeFrames.h"

namespace doctor_testing {

FakePipeBridge::FakePipeBridge(const std::wstring& name, std::string answer)
    : name_(name), answer_(std::move(answer)) {
  // Made before the relay starts, so that it finds the pipe at once.
  pipe_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                           64 << 10, 64 << 10, 0, nullptr);
  if (pipe_ != INVALID_HANDLE_VALUE) server_ = std::thread(&FakePipeBridge::Serve, this);
}

FakePipeBridge::~FakePipeBridge() {
  if (server_.joinable()) {
    // A relay that never came: a connection of its own ends the wait for one.
    const HANDLE self = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    server_.join();
    if (self != INVALID_HANDLE_VALUE) CloseHandle(self);
  }
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
}

std::vector<std::string> FakePipeBridge::Received() {
  if (server_.joinable()) server_.join();
  return received_;
}

void FakePipeBridge::Serve() {
  if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
  bridge::pipe::FrameReader frames;
  char buffer[4096];
  DWORD read = 0;
  bool answered = false;
  // Until the relay has gone: a failed read is its end of the pipe closing.
  while (ReadFile(pipe_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    for (size_t at = 0; at < read;) {
      size_t used = 0;
      const auto status = frames.Add(buffer + at, read - at, &used);
      at += used;
      if (status == bridge::pipe::FrameReader::Status::Malformed) {
        received_.push_back("malformed: " + frames.Error());
        return;
      }
      if (status != bridge::pipe::FrameReader::Status::Frame) continue;
      received_.push_back(std::to_string(static_cast<int>(frames.Kind())) + frames.Payload());
    }
    if (!answered && received_.size() >= 2 && !answer_.empty()) {
      DWORD wrote = 0;
      WriteFile(pipe_, answer_.data(), static_cast<DWORD>(answer_.size()), &wrote, nullptr);
      answered = true;
    }
  }
  DisconnectNamedPipe(pipe_);
}

}  // namespace doctor_testing
