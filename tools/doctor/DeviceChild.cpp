#include "tools/doctor/DeviceChild.h"

#include <windows.h>

#include <vector>

#include "tools/doctor/ChildLines.h"
#include "tools/doctor/DeviceChecks.h"

namespace doctor {

const wchar_t kDeviceChecksArgument[] = L"--doctor-device-checks";

namespace {

HANDLE output = INVALID_HANDLE_VALUE;
// The step under way, for the exception filter; a copy, as the filter
// must not depend on memory the crash may have damaged.
char currentStep[64] = "start";

void Write(const char* bytes, size_t size) {
  DWORD written = 0;
  if (output != INVALID_HANDLE_VALUE && output != nullptr)
    WriteFile(output, bytes, static_cast<DWORD>(size), &written, nullptr);
}

void Write(const std::string& line) { Write(line.data(), line.size()); }

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
  const DWORD code = pointers != nullptr && pointers->ExceptionRecord != nullptr
                         ? pointers->ExceptionRecord->ExceptionCode
                         : 0;
  char line[kChildCrashLineSize];
  Write(line, FormatChildCrashLine(line, code, currentStep));
  // No DLL's detach code runs in a process that just crashed.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int RunDeviceChecksAsChild(const std::wstring& pluginPath, const std::string& pageAddress) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  SetUnhandledExceptionFilter(ReportCrash);

  std::vector<Finding> findings;
  size_t written = 0;
  // Each finding goes out before the next step begins: those made before a
  // crash reach the doctor.
  const auto writeNew = [&]() {
    for (; written < findings.size(); ++written) Write(ChildFindingLine(findings[written]));
  };
  CheckDevice(pluginPath, pageAddress, findings, [&](const char* step) {
    writeNew();
    size_t i = 0;
    for (; step[i] != '\0' && i + 1 < sizeof currentStep; ++i) currentStep[i] = step[i];
    currentStep[i] = '\0';
    Write(ChildStepLine(step));
  });
  writeNew();
  Write(ChildDoneLine());
  return 0;
}

}  // namespace doctor
