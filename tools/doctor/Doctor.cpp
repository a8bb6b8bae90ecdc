#include "tools/doctor/Doctor.h"

#include <windows.h>

#include <cstdio>

#include "tools/doctor/BridgeChecks.h"
#include "tools/doctor/CrashDumpChecks.h"
#include "tools/doctor/DeviceChecks.h"
#include "tools/doctor/FileChecks.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/HostRegistrationChecks.h"
#include "tools/doctor/InstallChecks.h"
#include "tools/doctor/IsolatedDeviceChecks.h"
#include "tools/doctor/LogChecks.h"
#include "tools/doctor/RegistrationChecks.h"
#include "tools/doctor/RelayChecks.h"
#include "tools/doctor/ShippedFileChecks.h"
#include "tools/doctor/SiteLockChecks.h"

namespace doctor {
namespace {

void Stamp(Report& report) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  report.time = text;
  std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  report.stamp = text;
}

std::string SystemText() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  std::string text = "Windows";
  // RtlGetVersion tells the truth where GetVersionEx follows the manifest.
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto getVersion = reinterpret_cast<GetVersionFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (getVersion != nullptr && getVersion(&version) == 0)
    text += " " + std::to_string(version.dwMajorVersion) + "." +
            std::to_string(version.dwMinorVersion) + "." + std::to_string(version.dwBuildNumber);
  BOOL wow64 = FALSE;
  text += IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? ", 64-bit" : ", 32-bit";
  using WineVersionFunction = const char*(CDECL*)();
  const auto wineVersion = reinterpret_cast<WineVersionFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
  if (wineVersion != nullptr) text += std::string(", under Wine ") + wineVersion();
  return text;
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &length) ? Utf8(std::wstring(name, length)) : std::string();
}

std::string UserName() {
  wchar_t name[257];
  DWORD length = 257;
  return GetUserNameW(name, &length) && length > 0 ? Utf8(std::wstring(name, length - 1))
                                                   : std::string();
}

}  // namespace

std::wstring ConsoleProgramPath() { return ProgramFolder() + L"\\npvistrel-console.exe"; }

std::wstring RelayBesideProgram() { return ProgramFolder() + L"\\" + kRelayProgram; }

Report RunDoctor(const DoctorSetup& setup) {
  Report report;
  Stamp(report);
  report.computer = ComputerName();
  report.user = UserName();
  report.system = SystemText();
  std::vector<Finding>& findings = report.findings;

  const RegistrationOutcome registration = CheckRegistration(setup.places, findings);
  CheckInstall(setup.places, registration, findings);
  const RegistrationEntry* inUse =
      registration.inUse >= 0 ? &registration.entries[static_cast<size_t>(registration.inUse)]
                              : nullptr;
  ExaminedPlugin plugin;
  if (!setup.pluginPath.empty()) {
    // Made full: its folder is where the DLLs beside it are looked for.
    plugin.path = FullPathOf(setup.pluginPath);
    plugin.how = setup.pluginHow;
  } else if (inUse != nullptr) {
    plugin.path = inUse->path;
    plugin.how = "the registered one";
  } else {
    plugin.path = setup.pluginBesideProgram;
    plugin.how = "beside this program, as no registration names an existing one";
  }
  if (inUse != nullptr && _wcsicmp(inUse->path.c_str(), plugin.path.c_str()) == 0)
    plugin.description = inUse->description;
  const std::wstring besidePlugin = FolderOf(plugin.path) + L"\\npvistrel-bridge.exe";
  if (IsFile(besidePlugin)) plugin.bridgePrograms.push_back(besidePlugin);
  for (const std::wstring& program : AutostartPrograms(setup.places)) {
    bool known = false;
    for (const std::wstring& other : plugin.bridgePrograms)
      known = known || SamePath(other, program);
    if (!known && IsFile(program)) plugin.bridgePrograms.push_back(program);
  }
  report.examinedPlugin = plugin.path;
  report.examinedHow = plugin.how;
  CheckFiles(plugin, findings);
  if (IsFile(plugin.path)) CheckShippedFiles(FolderOf(plugin.path), findings);

  report.logFolder = setup.logFolder;
  report.logWritable = CheckOperationLog(setup.logFolder, findings);
  const policy::SiteLockPolicy policy = CheckSiteLock(findings);
  const ExpectedPlugin expected =
      inUse != nullptr ? ExpectedPlugin{inUse->path, "the registered one"}
                       : ExpectedPlugin{plugin.path, "the one examined"};
  CheckBridge(policy, FolderOf(plugin.path), setup.places, setup.bridgePort, expected, findings);
  const HostRegistrationOutcome hosts = CheckHostRegistrations(setup.places, findings);
  if (setup.checkRelay) {
    if (!hosts.relay.empty())
      CheckRelay(hosts.relay, "the one registered for " + hosts.browser, setup.relayPipe,
                 setup.relayTimeLimitMs, findings);
    else
      CheckRelay(setup.relayBesideProgram, "beside this program, as no registration names an existing one",
                 setup.relayPipe, setup.relayTimeLimitMs, findings);
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  report.crashFolder = CrashDumpFolder(setup.logFolder);
  CheckCrashDumps(setup.logFolder, now, findings);

  report.deviceChecked = setup.checkDevice;
  if (setup.checkDevice) {
    if (setup.session != nullptr)
      CheckDeviceWith(*setup.session, setup.pageAddress, findings);
    else
      CheckDeviceInChild(setup.deviceProgram, plugin.path, setup.pageAddress,
                         setup.deviceTimeLimitMs, findings);
  }
  return report;
}

}  // namespace doctor
