#include "tools/doctor/RelayConversation.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/ProgramPlace.h"
#include "relay/NativeMessageFraming.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/OwnedHandle.h"

namespace doctor {
namespace {

// After the answer, how long the relay has to end once its input is closed.
const DWORD kEndingMs = 2000;
// A browser takes no message from a host larger than this.
const uint32_t kLargestMessage = 1024 * 1024;

// What the relay writes, split into messages as it comes.
class Output {
 public:
  void Read(HANDLE pipe) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      std::lock_guard<std::mutex> hold(lock_);
      Split(buffer, read);
      changed_.notify_all();
      if (!malformed_.empty()) break;
    }
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    changed_.notify_all();
  }

  enum class Waited { kEnough, kEnded, kMalformed, kTimedOut };

  // Waits until enough, the end of the output, what is no message, or the
  // deadline.
  Waited Wait(const EnoughAnswers& enough, unsigned timeLimitMs) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::milliseconds(timeLimitMs),
                      [&] { return ended_ || !malformed_.empty() || enough(messages_); });
    if (enough(messages_)) return Waited::kEnough;
    if (!malformed_.empty()) return Waited::kMalformed;
    return ended_ ? Waited::kEnded : Waited::kTimedOut;
  }

  // Once the output has ended.
  void Into(RelayConversation* talk) {
    std::lock_guard<std::mutex> hold(lock_);
    talk->answers = messages_;
    talk->malformed = malformed_.empty() ? reader_.EndError() : malformed_;
  }

 private:
  void Split(const char* bytes, size_t size) {
    for (size_t at = 0; at < size && malformed_.empty();) {
      size_t used = 0;
      const relay::NativeMessageReader::Status status = reader_.Add(bytes + at, size - at, &used);
      at += used;
      if (status == relay::NativeMessageReader::Status::Message) messages_.push_back(reader_.Message());
      if (status == relay::NativeMessageReader::Status::Malformed) malformed_ = reader_.Error();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  relay::NativeMessageReader reader_{kLargestMessage};
  std::vector<std::string> messages_;
  std::string malformed_;
  bool ended_ = false;
};

// This process's environment with NPVISTREL_PIPE=pipe in it, as
// CreateProcessW takes it (UTF-16, each entry ended by a 0, a 0 after all).
std::wstring EnvironmentWithPipe(const std::wstring& pipe) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  const std::wstring name = L"NPVISTREL_PIPE=";
  for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
    if (_wcsnicmp(entry, name.c_str(), name.size()) == 0) continue;
    block += entry;
    block += L'\0';
  }
  if (strings != nullptr) FreeEnvironmentStringsW(strings);
  block += name + pipe;
  block += L'\0';
  block += L'\0';
  return block;
}

}  // namespace

RelayConversation TalkToRelay(const std::wstring& relay, const std::wstring& pipe,
                              const std::vector<std::string>& messages, const EnoughAnswers& enough,
                              unsigned timeLimitMs) {
  RelayConversation talk;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  OwnedHandle inRead, inWrite, outRead, outWrite;
  if (!CreatePipe(inRead.Out(), inWrite.Out(), &inheritable, 0) ||
      !CreatePipe(outRead.Out(), outWrite.Out(), &inheritable, 0)) {
    talk.startError = "no pipe: " + ErrorText(GetLastError());
    return talk;
  }
  // Only the relay's ends are inherited: the pipes end when it does.
  SetHandleInformation(inWrite.Get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle errors(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            OPEN_EXISTING, 0, nullptr));

  std::wstring commandLine = host::QuotedArgument(relay);
  std::wstring environment = pipe.empty() ? std::wstring() : EnvironmentWithPipe(pipe);
  const std::wstring folder = FolderOf(relay);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.Get();
  startup.hStdOutput = outWrite.Get();
  startup.hStdError = errors.Get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(relay.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT),
                      environment.empty() ? nullptr : &environment[0], folder.empty() ? nullptr : folder.c_str(),
                      &startup, &process)) {
    talk.startError = ErrorText(GetLastError());
    return talk;
  }
  talk.started = true;
  OwnedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  inRead.Close();
  outWrite.Close();
  errors.Close();

  Output output;
  std::thread reader([&output, &outRead] { output.Read(outRead.Get()); });
  // A few hundred bytes: they fit in the pipe whether the relay reads yet or not.
  for (const std::string& message : messages) {
    const std::string bytes = relay::FormatNativeMessage(message);
    DWORD wrote = 0;
    if (!WriteFile(inWrite.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) break;
  }
  const Output::Waited waited = output.Wait(enough, timeLimitMs);
  inWrite.Close();
  const DWORD endingMs = waited == Output::Waited::kTimedOut ? 0 : kEndingMs;
  if (WaitForSingleObject(processHandle.Get(), endingMs) == WAIT_TIMEOUT) {
    TerminateProcess(processHandle.Get(), 1);
    WaitForSingleObject(processHandle.Get(), INFINITE);
  } else {
    talk.exited = true;
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    talk.exitCode = exitCode;
  }
  // The relay's end of its output is closed now that it has ended.
  reader.join();
  output.Into(&talk);
  talk.timedOut = waited == Output::Waited::kTimedOut;
  talk.outputEnded = waited == Output::Waited::kEnded;
  return talk;
}

}  // namespace doctor
