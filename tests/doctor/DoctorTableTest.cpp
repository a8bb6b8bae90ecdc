// The doctor on a clean installation, then with one fault at a time, each
// from a table: the fault's own line, no fault besides it, and the exit code.
// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExtensionIds.h"
#include "tests/doctor/DoctorFixture.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/ReportFiles.h"

namespace {

using doctor::Finding;
using doctor::Verdict;
using doctor_testing::CleanInstall;

// Something held while the doctor runs: a listening socket, a mutex.
class Held {
 public:
  virtual ~Held() = default;
  // The port it holds.
  virtual uint16_t Port() const { return 0; }
};

class Listener : public Held {
 public:
  explicit Listener(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL exclusive = TRUE;
    setsockopt(socket_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof(exclusive));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(socket_, 1) == 0;
  }
  ~Listener() override {
    closesocket(socket_);
    WSACleanup();
  }
  bool Listening() const { return listening_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  bool listening_ = false;
};

// The installation's own npvistrel-bridge.exe, running on the port the
// policy gives, until the case is over.
class RunningBridge : public Held {
 public:
  RunningBridge(const std::wstring& folder, uint16_t port) : port_(port) {
    std::wstring command = L"\"" + folder + L"\\npvistrel-bridge.exe\" --port " + std::to_wstring(port) +
                           L" --pipe " + doctor_testing::TestPipe();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
      return;
    // It listens once it has loaded the plug-in.
    for (int i = 0; i < 300 && !listening_; ++i) {
      if (WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0) break;
      listening_ = Accepts(port);
    }
  }
  ~RunningBridge() override {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool Listening() const { return listening_; }
  uint16_t Port() const override { return port_; }

  // Every thread of it stopped: the port stays held, nothing answers, as
  // while a bridge waits to start its worker again or is stuck.
  // Every thread of the bridge's two processes: the supervisor started and
  // the part it started, which serves the port.
  bool Suspend() {
    std::vector<DWORD> pids{process_.dwProcessId};
    const HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes != INVALID_HANDLE_VALUE) {
      PROCESSENTRY32W process = {};
      process.dwSize = sizeof(process);
      for (BOOL more = Process32FirstW(processes, &process); more; more = Process32NextW(processes, &process))
        if (process.th32ParentProcessID == process_.dwProcessId) pids.push_back(process.th32ProcessID);
      CloseHandle(processes);
    }
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int suspended = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (std::find(pids.begin(), pids.end(), entry.th32OwnerProcessID) == pids.end()) continue;
      const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
      if (thread == nullptr) continue;
      // Reading its registers waits until it has stopped.
      CONTEXT context = {};
      context.ContextFlags = CONTEXT_CONTROL;
      if (SuspendThread(thread) != static_cast<DWORD>(-1) && GetThreadContext(thread, &context))
        ++suspended;
      CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return suspended > 0;
  }

 private:
  // Answers GET /v1/status: the supervisor holds the port before its
  // part serves it, and suspending it before the part runs would leave the
  // part to start and answer.
  static bool Accepts(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    DWORD waitMs = 2000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof(waitMs));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answered = false;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      const std::string request =
          "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
      send(s, request.data(), static_cast<int>(request.size()), 0);
      char reply[16] = {};
      answered = recv(s, reply, sizeof(reply) - 1, 0) > 0 && std::string(reply).rfind("HTTP/1.1 200", 0) == 0;
    }
    closesocket(s);
    WSACleanup();
    return answered;
  }

  PROCESS_INFORMATION process_ = {};
  uint16_t port_ = 0;
  bool listening_ = false;
};

// A folder made in the current folder (the doctor's), gone with the case.
class MadeFolder : public Held {
 public:
  explicit MadeFolder(const std::wstring& relative) : relative_(relative) {
    for (size_t at = relative.find(L'\\'); at != std::wstring::npos;
         at = relative.find(L'\\', at + 1))
      CreateDirectoryW(relative.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(relative.c_str(), nullptr);
  }
  ~MadeFolder() override { testing_util::RemoveTree(relative_.substr(0, relative_.find(L'\\'))); }

 private:
  std::wstring relative_;
};

void SetOrigins(HKEY hive, const std::vector<std::wstring>& origins) {
  testing_util::ScratchRegistry::SetMultiString(hive, doctor_testing::kPolicyKey, L"AllowedOrigins",
                                                origins);
}

// A manifest of the test's beside the shipped ones, and the key of one
// browser naming it in place of the installer's.
std::unique_ptr<Held> RegisterManifest(CleanInstall& install, const doctor_testing::HostKey& host,
                                       const std::string& text) {
  const std::wstring manifest = install.Folder() + L"\\other-host.json";
  testing_util::WriteBytes(manifest, text);
  testing_util::ScratchRegistry::SetString(HKEY_CURRENT_USER, host.key, nullptr, manifest);
  return nullptr;
}

// A host manifest as the installers ship it, but for one field.
std::string Manifest(const std::string& name, const std::string& path, const std::string& allowed) {
  return "{\"name\":\"" + name + "\",\"description\":\"test\",\"path\":\"" + path +
         "\",\"type\":\"stdio\"," + allowed + "}";
}
const char kChromiumAllowed[] = "\"allowed_origins\":[\"chrome-extension://" NPVISTREL_CHROMIUM_EXTENSION_ID "/\"]";
const doctor_testing::HostKey& kChrome = doctor_testing::kHostKeys[0];
const doctor_testing::HostKey& kEdge = doctor_testing::kHostKeys[1];
const doctor_testing::HostKey& kFirefox = doctor_testing::kHostKeys[3];

// The bridge on a port of its own, not the one the policy gives.
std::unique_ptr<Held> BridgeOnAnotherPort(CleanInstall& install) {
  uint16_t other = doctor_testing::FreeLoopbackPort();
  if (other == install.BridgePort()) other = doctor_testing::FreeLoopbackPort();
  auto bridge = std::make_unique<RunningBridge>(install.Folder(), other);
  EXPECT_TRUE(bridge->Listening());
  return bridge;
}

struct FaultCase {
  const char* name;
  // Makes the fault in the clean installation; may return what must stay
  // held while the doctor looks.
  std::function<std::unique_ptr<Held>(CleanInstall&)> make;
  // The line the case is about: group, check, verdict and a piece of it.
  const char* group;
  const char* check;
  Verdict verdict;
  const char* piece;
  int exitCode;
  // The doctor is given the port of what is held (--port).
  bool portGiven = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::string Key(const Finding& f) { return f.group + "/" + f.check; }

std::unique_ptr<Held> Nothing() { return nullptr; }

const FaultCase kCases[] = {
    {"NoRegistration",
     [](CleanInstall&) {
       CleanInstall::DeleteTree(HKEY_CURRENT_USER, L"Software\\MozillaPlugins");
       return Nothing();
     },
     "registration", "entries", Verdict::kFault, "no MozillaPlugins entry for application/Halvane",
     1},
    {"RegistrationInTheOtherViewOnly",
     [](CleanInstall& install) {
       CleanInstall::DeleteTree(HKEY_CURRENT_USER, L"Software\\MozillaPlugins");
       // Where reg.exe of a 64-bit Windows writes without /reg:32.
       CleanInstall::Register(HKEY_LOCAL_MACHINE, L"Software", doctor_testing::kPluginId,
                              install.PluginPath());
       return Nothing();
     },
     "registration", "entries", Verdict::kFault,
     "only in a view that 32-bit browsers do not read: HKLM\\Software (the 64-bit view)", 1},
    {"PathToAMissingFile",
     [](CleanInstall& install) {
       CleanInstall::Register(HKEY_CURRENT_USER, L"Software", doctor_testing::kPluginId,
                              install.Folder() + L"\\gone\\npVistrel.dll");
       return Nothing();
     },
     "registration", "Path", Verdict::kFault, "\\gone\\npVistrel.dll, which does not exist", 1},
    {"TwoRegistrations",
     [](CleanInstall& install) {
       CleanInstall::Register(HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node",
                              L"@old.example/npVistrel", install.PluginPath());
       return Nothing();
     },
     "registration", "duplicates", Verdict::kFault,
     "2 entries for application/Halvane: HKCU\\Software\\MozillaPlugins\\@npvistrel.example/"
     "npVistrel",
     1},
    {"SdkLackingAnExport",
     [](CleanInstall& install) {
       CopyFileW((doctor_testing::TestProgramFolder() +
                  L"\\doctor-lacking-export\\QelCameraInterface.dll")
                     .c_str(),
                 (install.Folder() + L"\\QelCameraInterface.dll").c_str(), FALSE);
       return Nothing();
     },
     "files", "QelCameraInterface.dll", Verdict::kFault,
     "lacks Qel_MatchFinger, which npVistrel.dll imports", 1},
    {"UnwritableLogFolder",
     [](CleanInstall& install) {
       // A file where the folder should be: nothing can be made in it.
       testing_util::WriteBytes(install.LogFolder(), "in the way");
       return Nothing();
     },
     "log", "folder", Verdict::kFault, "cannot be written", 1},
    {"PolicyWithNoOrigin",
     [](CleanInstall&) {
       HKEY key = nullptr;
       RegOpenKeyExW(HKEY_CURRENT_USER, doctor_testing::kPolicyKey, 0, KEY_SET_VALUE, &key);
       RegDeleteValueW(key, L"AllowedOrigins");
       RegCloseKey(key);
       return Nothing();
     },
     "site lock", "allowed origins", Verdict::kWarning,
     "none listed in HKCU\\Software\\npVistrel: only pages of this PC may use the device", 0},
    // The plug-in judges each entry; a list of none it can use locks the
    // counter's site out.
    {"NoOriginEntryCanMatch",
     [](CleanInstall&) {
       SetOrigins(HKEY_CURRENT_USER, {L"counter.bank.example, https://counter.bank.example/app"});
       return Nothing();
     },
     "site lock", "allowed origins", Verdict::kFault,
     "none of the entries can match a page, so every site's page is refused (-6): "
     "counter.bank.example (not an origin", 1},
    // It exists under the doctor's current folder, yet the plug-in takes no
    // path as lying in it.
    {"RelativeAllowedFolder",
     [](CleanInstall&) -> std::unique_ptr<Held> {
       testing_util::ScratchRegistry::SetMultiString(HKEY_CURRENT_USER, doctor_testing::kPolicyKey,
                                                     L"AllowedFolders", {L"doctor-scans\\in"});
       return std::make_unique<MadeFolder>(L"doctor-scans\\in");
     },
     "site lock", "allowed folders", Verdict::kFault,
     "the plug-in refuses every path under doctor-scans\\in: not a full path", 1},
    // A Group Policy that sets only the port still wins over the machine's
    // own list.
    {"GroupPolicyKeyWithOnlyTheBridgePort",
     [](CleanInstall& install) {
       SetOrigins(HKEY_LOCAL_MACHINE, {doctor_testing::kListedOrigin});
       testing_util::ScratchRegistry::SetDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\npVistrel",
                                               L"BridgePort", install.BridgePort());
       return Nothing();
     },
     "site lock", "policy key", Verdict::kFault,
     "HKLM\\Software\\Policies\\npVistrel holds no site-lock value (only BridgePort), yet as it "
     "exists it wins entirely: the site lock of HKLM\\Software\\npVistrel (AllowedOrigins "
     "https://counter.bank.example) is not read",
     1},
    // The setup program's all-users entry, while the plug-in is registered
    // for this user alone.
    {"PerMachineInstallRegisteredForTheUserOnly",
     [](CleanInstall& install) {
       testing_util::ScratchRegistry::SetString(
           HKEY_LOCAL_MACHINE,
           L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel",
           L"InstallLocation", install.Folder());
       return Nothing();
     },
     "install", "for all users", Verdict::kFault,
     "a per-machine install, but the plug-in is registered only under "
     "HKCU\\Software\\MozillaPlugins\\@npvistrel.example/npVistrel: the other users of this PC "
     "have no plug-in",
     1},
    {"AFileChangedSinceItShipped",
     [](CleanInstall& install) {
       const std::wstring scribe = install.Folder() + L"\\Scribe.dll";
       testing_util::WriteBytes(scribe, testing_util::ReadBytes(scribe) + "patched");
       return Nothing();
     },
     "files", "as shipped", Verdict::kFault, "differs from what was shipped: Scribe.dll (against ",
     1},
    {"BridgePortTakenByAnotherProgram",
     [](CleanInstall& install) -> std::unique_ptr<Held> {
       auto listener = std::make_unique<Listener>(install.BridgePort());
       EXPECT_TRUE(listener->Listening());
       return listener;
     },
     "bridge", "port held", Verdict::kFault, "of the loopback address is held by another program",
     1},
    {"BridgeRunning",
     [](CleanInstall& install) -> std::unique_ptr<Held> {
       auto bridge = std::make_unique<RunningBridge>(install.Folder(), install.BridgePort());
       EXPECT_TRUE(bridge->Listening());
       return bridge;
     },
     "bridge", "running", Verdict::kOk, "yes, on port", 0},
    // The program the autostart starts is signed or not like the DLLs.
    {"AutostartOfABridgeElsewhere",
     [](CleanInstall& install) {
       const std::wstring elsewhere = install.Folder() + L"\\elsewhere";
       CreateDirectoryW(elsewhere.c_str(), nullptr);
       CopyFileW((install.Folder() + L"\\npvistrel-bridge.exe").c_str(),
                 (elsewhere + L"\\npvistrel-bridge.exe").c_str(), FALSE);
       testing_util::ScratchRegistry::SetString(
           HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
           L"npVistrelBridge", L"\"" + elsewhere + L"\\npvistrel-bridge.exe\" --tray");
       return Nothing();
     },
     "files", "signatures", Verdict::kWarning,
     "\\elsewhere\\npvistrel-bridge.exe not signed", 0},
    {"BridgeRunningOnAnotherPort", BridgeOnAnotherPort, "bridge", "running", Verdict::kWarning,
     "), but npvistrel-bridge.exe runs on port ", 0},
    {"BridgeOnAnotherPortGivenWithPort", BridgeOnAnotherPort, "bridge", "running", Verdict::kOk,
     "yes, on port ", 0, true},
    // The relay's registrations, one browser's at a time.
    {"RelayReachesTheRunningBridge",
     [](CleanInstall& install) -> std::unique_ptr<Held> {
       auto bridge = std::make_unique<RunningBridge>(install.Folder(), install.BridgePort());
       EXPECT_TRUE(bridge->Listening());
       return bridge;
     },
     "extension", "relay", Verdict::kOk,
     "(the one registered for Chrome) reaches the bridge over its pipe, for a page of http://localhost: it "
     "answered hello, bridge ",
     0},
    {"NoRelayKeyWithoutTheBrowser",
     [](CleanInstall&) {
       CleanInstall::DeleteTree(HKEY_CURRENT_USER, kEdge.key);
       return Nothing();
     },
     "extension", "Edge", Verdict::kOk, "not registered; Edge is not on this PC", 0},
    {"NoRelayKeyWhereTheBrowserIs",
     [](CleanInstall&) {
       CleanInstall::DeleteTree(HKEY_CURRENT_USER, kChrome.key);
       testing_util::ScratchRegistry::SetString(
           HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe",
           nullptr, L"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
       return Nothing();
     },
     "extension", "Chrome", Verdict::kWarning,
     "the relay is not registered for Chrome, which is on this PC: its pages reach the bridge through the port "
     "only",
     0},
    // Firefox reads the machine's 64-bit view too.
    {"RelayKeyOnlyInTheMachinesOtherView",
     [](CleanInstall& install) {
       CleanInstall::DeleteTree(HKEY_CURRENT_USER, kFirefox.key);
       testing_util::ScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kFirefox.key, nullptr,
                                                install.Folder() + L"\\" + kFirefox.manifest);
       return Nothing();
     },
     "extension", "Firefox", Verdict::kOk,
     "HKLM\\Software (the 64-bit view)\\Mozilla\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME " names ", 0},
    {"RelayKeyNamingAMissingManifest",
     [](CleanInstall& install) {
       testing_util::ScratchRegistry::SetString(HKEY_CURRENT_USER, kChrome.key, nullptr,
                                                install.Folder() + L"\\gone\\host.json");
       return Nothing();
     },
     "extension", "Chrome", Verdict::kFault, "\\gone\\host.json, which does not exist", 1},
    {"RelayKeyNamingARelativeManifest",
     [](CleanInstall&) {
       testing_util::ScratchRegistry::SetString(HKEY_CURRENT_USER, kEdge.key, nullptr, kEdge.manifest);
       return Nothing();
     },
     "extension", "Edge", Verdict::kFault, "which is not a full path: Edge does not read it", 1},
    {"ManifestThatIsNoJson",
     [](CleanInstall& install) { return RegisterManifest(install, kFirefox, "{\"name\": "); },
     "extension", "Firefox", Verdict::kFault, "other-host.json, which is not a JSON object", 1},
    {"ManifestOfAnotherHost",
     [](CleanInstall& install) {
       return RegisterManifest(install, kChrome, Manifest("com.other.host", "npvistrel-relay.exe", kChromiumAllowed));
     },
     "extension", "Chrome", Verdict::kFault, "which names the host \"com.other.host\", not \"" NPVISTREL_HOST_NAME "\"",
     1},
    // Firefox's manifest lists extensions by id, not the origins Edge wants.
    {"FirefoxManifestGivenToEdge",
     [](CleanInstall& install) {
       testing_util::ScratchRegistry::SetString(HKEY_CURRENT_USER, kEdge.key, nullptr,
                                                install.Folder() + L"\\" + kFirefox.manifest);
       return Nothing();
     },
     "extension", "Edge", Verdict::kFault,
     "does not allow the npVistrel extension: its allowed_origins (missing) lacks \"chrome-extension://"
     NPVISTREL_CHROMIUM_EXTENSION_ID "/\"",
     1},
    {"ManifestForAnotherExtension",
     [](CleanInstall& install) {
       return RegisterManifest(
           install, kFirefox,
           Manifest(NPVISTREL_HOST_NAME, "npvistrel-relay.exe", "\"allowed_extensions\":[\"other@example\"]"));
     },
     "extension", "Firefox", Verdict::kFault,
     "its allowed_extensions ([\"other@example\"]) lacks \"" NPVISTREL_FIREFOX_EXTENSION_ID "\"", 1},
    {"ManifestNamingAMissingRelay",
     [](CleanInstall& install) {
       return RegisterManifest(install, kChrome,
                               Manifest(NPVISTREL_HOST_NAME, "gone\\\\npvistrel-relay.exe", kChromiumAllowed));
     },
     "extension", "Chrome", Verdict::kFault, "\\gone\\npvistrel-relay.exe, which does not exist", 1},
    {"ManifestNamingAnotherProgram",
     [](CleanInstall& install) {
       return RegisterManifest(install, kChrome,
                               Manifest(NPVISTREL_HOST_NAME, "npvistrel-console.exe", kChromiumAllowed));
     },
     "extension", "Chrome", Verdict::kFault, "\\npvistrel-console.exe, not npvistrel-relay.exe", 1},
    {"BridgeHoldingItsPortWithoutAnswering",
     [](CleanInstall& install) -> std::unique_ptr<Held> {
       auto bridge = std::make_unique<RunningBridge>(install.Folder(), install.BridgePort());
       EXPECT_TRUE(bridge->Listening());
       EXPECT_TRUE(bridge->Suspend());
       return bridge;
     },
     "bridge", "running", Verdict::kWarning, "the bridge is restarting (or stuck)", 0},
};

class DoctorFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DoctorFaultTest, GivesItsOwnLineAndExitCode) {
  const FaultCase& c = GetParam();
  CleanInstall install;
  const std::unique_ptr<Held> held = c.make(install);
  doctor::DoctorSetup setup = install.Setup();
  // The relay waits seconds for a bridge that is not running: only the
  // extension's cases give it the time.
  setup.checkRelay = std::string(c.group) == "extension";
  if (c.portGiven) {
    ASSERT_NE(held, nullptr);
    setup.bridgePort = held->Port();
  }
  const doctor::Report report = doctor::RunDoctor(setup);

  std::set<std::string> faults;
  for (const Finding& f : report.findings)
    if (f.verdict == Verdict::kFault) faults.insert(Key(f));
  const std::string key = std::string(c.group) + "/" + c.check;
  const std::set<std::string> expectedFaults =
      c.verdict == Verdict::kFault ? std::set<std::string>{key} : std::set<std::string>{};
  EXPECT_EQ(faults, expectedFaults);

  const auto line =
      std::find_if(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
        return Key(f) == key && f.verdict == c.verdict &&
               f.found.find(c.piece) != std::string::npos;
      });
  std::string group;
  for (const Finding& f : report.findings)
    if (f.group == c.group) group += "\n  " + doctor::FindingLine(f);
  EXPECT_NE(line, report.findings.end()) << "no " << doctor::VerdictName(c.verdict) << " line "
                                         << key << " with \"" << c.piece << "\" among" << group;
  if (line != report.findings.end() && c.verdict != Verdict::kOk) {
    EXPECT_FALSE(line->todo.empty()) << "a problem without what to do about it";
  }
  EXPECT_EQ(doctor::ExitCodeFor(report.findings), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(OneAtATime, DoctorFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Everything is in order but what this PC cannot have: signed files, and a
// bridge running while nobody is logged on to start it. The device is
// reached through the copy of the plug-in, as a page would.
TEST(DoctorCleanInstall, FindsNoFaultAndReachesTheDevice) {
  CleanInstall install;
  doctor::DoctorSetup setup = install.Setup();
  setup.checkDevice = true;
  const doctor::Report report = doctor::RunDoctor(setup);

  std::set<std::string> notOk;
  for (const Finding& f : report.findings)
    if (f.verdict != Verdict::kOk) notOk.insert(Key(f) + " " + doctor::VerdictName(f.verdict));
  EXPECT_EQ(notOk, (std::set<std::string>{"bridge/running warning", "extension/relay warning",
                                          "files/signatures warning"}));
  EXPECT_EQ(doctor::ExitCodeFor(report.findings), 0);
  EXPECT_TRUE(_wcsicmp(report.examinedPlugin.c_str(), install.PluginPath().c_str()) == 0);

  // Each browser's key names the installed manifest, which starts the
  // installed relay.
  const std::string relay = doctor::Utf8(install.Folder() + L"\\npvistrel-relay.exe");
  for (const doctor_testing::HostKey& host : doctor_testing::kHostKeys) {
    const auto line = std::find_if(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
      return f.group == "extension" && f.check == host.browser;
    });
    ASSERT_NE(line, report.findings.end()) << host.browser;
    EXPECT_NE(line->found.find(doctor::Utf8(install.Folder() + L"\\" + host.manifest) + ", which starts " + relay),
              std::string::npos)
        << doctor::FindingLine(*line);
  }

  std::set<std::string> deviceChecks;
  for (const Finding& f : report.findings)
    if (f.group == "device") deviceChecks.insert(f.check + ": " + f.found);
  EXPECT_EQ(deviceChecks,
            (std::set<std::string>{"InitDevice: 0", "GetDeviceCount: 1 camera(s)",
                                   "GetVersion: \"3.0.47.0\"", "ReleaseDevice: undefined"}));
}

}  // namespace
