#include "tools/doctor/ChildProcess.h"

#include <windows.h>

#include "host/ProgramPlace.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/OwnedHandle.h"

namespace doctor {
namespace {

// The exit code given to a child ended at its time limit.
const UINT kEndedAtLimit = 0xFFFFFFFEu;
// After the child ended, how long its output may still take to drain (a
// process it started may hold the pipe).
const DWORD kDrainMs = 5000;

struct Reader {
  HANDLE pipe = nullptr;
  std::string output;
};

DWORD WINAPI ReadAll(void* context) {
  Reader* reader = static_cast<Reader*>(context);
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(reader->pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
    reader->output.append(buffer, read);
  return 0;
}

}  // namespace

ChildRun RunChild(const std::wstring& program, const std::vector<std::wstring>& arguments,
                  unsigned timeLimitMs) {
  ChildRun run;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  OwnedHandle outRead, outWrite;
  if (!CreatePipe(outRead.Out(), outWrite.Out(), &inheritable, 0)) {
    run.startError = "no pipe: " + ErrorText(GetLastError());
    return run;
  }
  SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr));

  std::wstring commandLine = host::QuotedArgument(program);
  for (const std::wstring& argument : arguments) commandLine += L" " + host::QuotedArgument(argument);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = outWrite.Get();
  startup.hStdError = outWrite.Get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    run.startError = ErrorText(GetLastError());
    return run;
  }
  run.started = true;
  OwnedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  // Only the child holds the writing end now: the pipe ends when it does.
  outWrite.Close();
  input.Close();

  Reader reader;
  reader.pipe = outRead.Get();
  OwnedHandle readerThread(CreateThread(nullptr, 0, ReadAll, &reader, 0, nullptr));
  if (WaitForSingleObject(processHandle.Get(), timeLimitMs) == WAIT_TIMEOUT) {
    run.timedOut = true;
    TerminateProcess(processHandle.Get(), kEndedAtLimit);
    WaitForSingleObject(processHandle.Get(), INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(processHandle.Get(), &exitCode);
  run.exitCode = exitCode;
  if (readerThread.Get() != nullptr) {
    if (WaitForSingleObject(readerThread.Get(), kDrainMs) == WAIT_TIMEOUT) {
      CancelSynchronousIo(readerThread.Get());
      WaitForSingleObject(readerThread.Get(), INFINITE);
    }
  } else {
    ReadAll(&reader);  // no thread: the child has ended, read what it left
  }
  run.output = reader.output;
  return run;
}

}  // namespace doctor
