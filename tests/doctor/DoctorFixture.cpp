#include "tests/doctor/DoctorFixture.h"

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <windows.h>

#include "ExtensionIds.h"

namespace doctor_testing {

const wchar_t kPluginId[] = L"@npvistrel.example/npVistrel";
const wchar_t kPolicyKey[] = L"Software\\npVistrel";
const wchar_t kListedOrigin[] = L"https://counter.bank.example";

namespace {

// As the installers lay them: the files from build/shipped/, with the
// SHA-256 of each as shipped.
const wchar_t* const kShippedFiles[] = {L"npVistrel.dll", L"Scribe.dll", L"QelCameraInterface.dll",
                                        L"npvistrel-bridge.exe", L"npvistrel-console.exe",
                                        L"npvistrel-relay.exe", L"" NPVISTREL_CHROMIUM_HOST_MANIFEST,
                                        L"" NPVISTREL_FIREFOX_HOST_MANIFEST, L"npVistrel.sha256"};

void SetString(HKEY hive, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  testing_util::ScratchRegistry::SetString(hive, key.c_str(), name, value);
}

}  // namespace

std::vector<doctor::RegistryPlace> Windows64Places() {
  return {{HKEY_CURRENT_USER, L"Software", 0, "HKCU\\Software", true},
          {HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node", 0, "HKLM\\Software\\WOW6432Node", true},
          {HKEY_LOCAL_MACHINE, L"Software", 0, "HKLM\\Software (the 64-bit view)", false}};
}

std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring ShippedFolder() { return TestProgramFolder() + L"\\..\\shipped"; }

uint16_t FreeLoopbackPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  uint16_t port = 0;
  int size = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  closesocket(s);
  WSACleanup();
  return port;
}

void CleanInstall::Register(HKEY hive, const std::wstring& software, const std::wstring& id,
                            const std::wstring& dllPath) {
  const std::wstring key = software + L"\\MozillaPlugins\\" + id;
  SetString(hive, key, L"Path", dllPath);
  SetString(hive, key, L"Description",
            L"npVistrel document camera plug-in, with the virtual camera");
  SetString(hive, key, L"ProductName", L"npVistrel");
  SetString(hive, key, L"Vendor", L"npVistrel");
  SetString(hive, key, L"Version", L"3.0.47.0");
  const std::wstring mime = key + L"\\MimeTypes\\application/Halvane";
  SetString(hive, mime, L"Description", L"npVistrel document camera");
  SetString(hive, mime, L"Suffixes", L"rts");
}

const HostKey kHostKeys[4] = {
    {"Chrome", L"Software\\Google\\Chrome\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST},
    {"Edge", L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST},
    {"Chromium", L"Software\\Chromium\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST},
    {"Firefox", L"Software\\Mozilla\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_FIREFOX_HOST_MANIFEST},
};

void CleanInstall::RegisterHosts(HKEY hive, const std::wstring& folder) {
  for (const HostKey& host : kHostKeys)
    SetString(hive, host.key, nullptr, folder + L"\\" + host.manifest);
}

std::wstring TestPipe() {
  return L"\\\\.\\pipe\\npvistrel-doctor-test-" + std::to_wstring(GetCurrentProcessId());
}

void CleanInstall::DeleteTree(HKEY hive, const std::wstring& key) {
  RegDeleteTreeW(hive, key.c_str());
}

CleanInstall::CleanInstall() {
  wchar_t saved[MAX_PATH] = {};
  savedProfile_ = std::wstring(saved, GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH));
  // The plug-in of the device checks logs under it too.
  SetEnvironmentVariableW(L"USERPROFILE", profile_.path().c_str());
  for (const wchar_t* file : kShippedFiles)
    CopyFileW((ShippedFolder() + L"\\" + file).c_str(), (install_ / file).c_str(), FALSE);

  Register(HKEY_CURRENT_USER, L"Software", kPluginId, PluginPath());
  RegisterHosts(HKEY_CURRENT_USER, install_.path());
  testing_util::ScratchRegistry::SetMultiString(HKEY_CURRENT_USER, kPolicyKey, L"AllowedOrigins",
                                                {kListedOrigin});
  bridgePort_ = FreeLoopbackPort();
  testing_util::ScratchRegistry::SetDword(HKEY_CURRENT_USER, kPolicyKey, L"BridgePort",
                                          bridgePort_);
  SetString(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
            L"npVistrelBridge", L"\"" + (install_ / L"npvistrel-bridge.exe") + L"\"");
}

CleanInstall::~CleanInstall() {
  SetEnvironmentVariableW(L"USERPROFILE", savedProfile_.empty() ? nullptr : savedProfile_.c_str());
}

doctor::DoctorSetup CleanInstall::Setup() const {
  doctor::DoctorSetup setup;
  setup.places = Windows64Places();
  setup.pluginBesideProgram = PluginPath();
  setup.logFolder = LogFolder();
  setup.checkDevice = false;
  setup.relayPipe = TestPipe();
  return setup;
}

}  // namespace doctor_testing
