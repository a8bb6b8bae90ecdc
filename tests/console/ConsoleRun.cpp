#include "tests/console/ConsoleRun.h"

#include <windows.h>

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder;
}

namespace {

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

ConsoleRun RunConsole(const std::vector<std::wstring>& arguments, const std::string& input,
                      const std::wstring& folder) {
  ConsoleRun run;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inheritable, 0)) return run;
  if (!CreatePipe(&inRead, &inWrite, &inheritable, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return run;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);

  const std::wstring program = ProgramFolder() + L"npvistrel-console.exe";
  std::wstring commandLine = Quoted(program);
  for (const std::wstring& argument : arguments) commandLine += L" " + Quoted(argument);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = outWrite;
  PROCESS_INFORMATION process = {};
  run.started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
  CloseHandle(outWrite);
  CloseHandle(inRead);
  if (run.started) {
    // Small enough for the pipe's buffer: written whole before reading.
    DWORD written = 0;
    if (!input.empty())
      WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  }
  CloseHandle(inWrite);
  if (run.started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &read, nullptr) && read > 0)
      run.output.append(buffer, read);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  run.lines = SplitLines(run.output);
  return run;
}

bool DoctorReportPaths(const ConsoleRun& run, std::string* textPath, std::string* jsonPath) {
  static const std::string kWritten = "report written to ";
  for (const std::string& line : run.lines) {
    if (line.compare(0, kWritten.size(), kWritten) != 0) continue;
    const std::string paths = line.substr(kWritten.size());
    const size_t and_ = paths.find(" and ");
    if (and_ == std::string::npos) return false;
    *textPath = paths.substr(0, and_);
    *jsonPath = paths.substr(and_ + 5);
    return true;
  }
  return false;
}
