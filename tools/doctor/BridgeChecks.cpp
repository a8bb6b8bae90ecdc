/*
 * Judges whether the bridge is in place for the pages and adds what it finds to the caller's list.
 * CheckBridge goes from the program file to the port, the running bridge and the autostart
 * entries, and a bad result in one step does not stop the next. The Port from ReadPort, or the
 * port given by the caller, is what CheckRunning looks for among the listeners. When no bridge
 * holds that port, a trial bind tells whether something else does. AutostartPrograms is separate
 * and reads the same Run values as CheckAutostart.
 */
#include "tools/doctor/BridgeChecks.h"

// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "policy/BridgeSettings.h"
#include "policy/RegistryValues.h"
#include "tools/doctor/BridgeProcesses.h"
#include "tools/doctor/BridgeStatus.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/Winsock.h"
#include "tools/doctor/InstallRecords.h"

namespace doctor {
namespace {

const wchar_t kBridgeProgram[] = L"npvistrel-bridge.exe";
// Relative to the RegistryPlace it is opened in. CheckAutostart spells the same path out in its
// message, so the two must change together.
const wchar_t kRunKey[] = L"Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"npVistrelBridge";

// The number is usable at all times: a bad setting fills in problem and leaves the default number
// in place.
struct Port {
  uint16_t number = policy::kDefaultBridgePort;
  std::string source;   // where the number comes from
  std::string problem;  // a BridgePort that could not be used
};

// BridgePort of the key in force, as the bridge reads it: the first key that
// exists decides, with or without the value.
Port ReadPort(const policy::SiteLockPolicy& policy) {
  Port port;
  port.source = "the default";
  HKEY hive = HKEY_CURRENT_USER;
  // The path and hive set here are those of the user's key. The machine's key differs only in the
  // hive, the group policy's in both.
  const wchar_t* path = policy::kSettingsKey;
  switch (policy.source) {
    case policy::PolicySource::kGroupPolicy:
      hive = HKEY_LOCAL_MACHINE;
      path = policy::kGroupPolicyKey;
      break;
    case policy::PolicySource::kMachine:
      hive = HKEY_LOCAL_MACHINE;
      break;
    case policy::PolicySource::kUser:
      break;
    case policy::PolicySource::kNone:
      // No key is in force, so the registry is not opened at all.
      return port;
  }
  policy::RegistryKey key;
  // A key that cannot be opened leaves the default and reports no problem.
  if (key.Open(hive, path) != policy::KeyOpen::kOpened) return port;
  DWORD value = 0;
  const std::string where = Utf8(policy.sourceKey) + "\\BridgePort";
  switch (key.Dword(policy::kBridgePortValue, &value)) {
    case policy::ValueRead::kRead:
      // Checked before the cast to 16 bits, which would turn 70000 into 4464 without a word.
      if (value >= 1 && value <= 65535) {
        port.number = static_cast<uint16_t>(value);
        port.source = where;
      } else {
        port.problem = where + " is " + std::to_string(value) + ", not a port from 1 to 65535";
      }
      break;
    case policy::ValueRead::kWrongType:
      port.problem = where + " is not a REG_DWORD";
      break;
    // The key without the value is normal: the default stands and no other key is tried.
    case policy::ValueRead::kAbsent:
      break;
  }
  return port;
}


// kUnknown means that the trial gave no answer. CheckRunning reports a held port only for kTaken.
enum class PortUse { kFree, kTaken, kUnknown };

// Binds the loopback address and port for itself alone, as the bridge does,
// and lets go at once.
PortUse TryBind(int family, uint16_t port, std::string* detail) {
  // Winsock must have been started by the caller. The detail is filled in only when the answer is
  // kTaken.
  const SOCKET s = socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return PortUse::kUnknown;  // no IPv6, for one
  BOOL exclusive = TRUE;
  // Has to be set before bind, which is where it takes effect. Without it the trial would not ask
  // for the port on the same terms as the bridge.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof(exclusive));
  int result;
  if (family == AF_INET) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    result = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } else {
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    result = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  }
  // Read before closesocket, which can replace the last error with its own.
  const int error = result == 0 ? 0 : WSAGetLastError();
  closesocket(s);
  if (result == 0) return PortUse::kFree;
  // Windows reports WSAEACCES instead of WSAEADDRINUSE when the other socket holds the address
  // exclusively, so both mean taken.
  if (error == WSAEADDRINUSE || error == WSAEACCES) {
    *detail = ErrorText(static_cast<unsigned long>(error));
    return PortUse::kTaken;
  }
  return PortUse::kUnknown;
}

// How long a running bridge has to answer its status.
const unsigned kStatusTimeLimitMs = 3000;

// Joins the ports as a sentence does: three of them read "9001, 9002 and 9003". A pid of 0 means
// that the process is not known, and it is left out.
std::string PortsOf(const std::vector<PortListener>& bridges) {
  std::string text;
  for (size_t i = 0; i < bridges.size(); ++i) {
    if (i > 0) text += i + 1 == bridges.size() ? " and " : ", ";
    text += std::to_string(bridges[i].port);
    if (bridges[i].pid != 0) text += " (process " + std::to_string(bridges[i].pid) + ")";
  }
  return text;
}

// Reports on the bridge for this port first: if one is there, its status is judged and the
// function ends. Otherwise it warns, naming bridges on other ports if there are some, and then
// tests whether the port could be had at all.
void CheckRunning(FindingList& findings, const Port& port, const ExpectedPlugin& expected) {
  const std::string number = std::to_string(port.number);
  const std::vector<PortListener> bridges = BridgeListeners();
  // Points into bridges, which must stay unchanged while it is used. It stays null when no listed
  // bridge has this port.
  const PortListener* here = nullptr;
  for (const PortListener& bridge : bridges)
    if (bridge.port == port.number) here = &bridge;
  // Either sign is enough. The mutex also finds a bridge that is not among the listeners, for
  // which no process number can be given.
  if (here != nullptr || BridgeMutexHeld(port.number)) {
    const std::string who =
        (here != nullptr && here->pid != 0 ? "process " + std::to_string(here->pid) + ", "
                                           : std::string()) +
        "it holds " + Utf8(policy::BridgeMutexName(port.number));
    const StatusAnswer answer = QueryBridgeStatus(port.number, kStatusTimeLimitMs);
    // Only these two outcomes count as silence. With any other the bridge is taken as running, and
    // JudgeBridgeStatus weighs the answer itself.
    if (answer.outcome == StatusOutcome::kNoAnswer ||
        answer.outcome == StatusOutcome::kNoConnection) {
      findings.Warning("running",
                       "the bridge holds port " + number + " (" + who + ") but does not answer (" +
                           answer.detail +
                           "): the bridge is restarting (or stuck); pages get no answer meanwhile",
                       "wait a minute and run the doctor again; if it stays so, end "
                       "npvistrel-bridge.exe (Task Manager) and start it again, and attach its "
                       "crash dumps to a ticket");
      return;
    }
    findings.Ok("running", "yes, on port " + number + " (" + who + ")");
    JudgeBridgeStatus(answer, expected, findings);
    return;
  }
  // The advice names the first listed bridge's port, even when several are running.
  if (!bridges.empty()) {
    findings.Warning("running",
                     "not on port " + number + " (" + port.source +
                         "), but npvistrel-bridge.exe runs on port " + PortsOf(bridges) +
                         ": pages that connect to " + number + " get \"not-running\"",
                     "run the doctor with --port " + std::to_string(bridges.front().port) +
                         " to look at that bridge; to serve the pages, give the bridge and the "
                         "pages one port (BridgePort, REG_DWORD, in the policy key, and "
                         "connect({ port })), or start the bridge without --port");
  } else {
    findings.Warning("running",
                     "no bridge runs for port " + number +
                         ": pages in current browsers get \"not-running\"; pages in NPAPI "
                         "browsers do not need it",
                     "start npvistrel-bridge.exe from the plug-in's folder, or log on again (it "
                     "starts at logon)");
  }
  // Whether a bridge runs elsewhere or not, one for this port could not start.
  Winsock winsock;
  // TryBind's socket calls need Winsock. If it did not start, the check ends here without a word
  // on the port.
  if (!winsock.Started()) return;
  std::string detail;
  PortUse use = TryBind(AF_INET, port.number, &detail);
  // One taken family is enough. IPv6 is tried only when IPv4 is not taken, so detail keeps the
  // text of the address that was found held. A machine without IPv6 gives kUnknown here, which
  // changes nothing.
  if (use != PortUse::kTaken && TryBind(AF_INET6, port.number, &detail) == PortUse::kTaken)
    use = PortUse::kTaken;
  // Both a free port and an unclear answer end here, since neither shows that the port is held.
  if (use != PortUse::kTaken) return;
  // The holder may remain unknown; the message then leaves it out.
  const std::string holder = ListenerOf(port.number);
  findings.Fault("port held",
                 "port " + number + " of the loopback address is held by another program" +
                     (holder.empty() ? "" : ", " + holder) + " (" + detail +
                     "): the bridge cannot start",
                 "stop that program, or give the bridge another port with BridgePort "
                 "(REG_DWORD) in the policy key and tell the pages (connect({ port }))");
}

// The Run value's program: the command's first part, quoted or not.
std::wstring ProgramOfCommand(const std::wstring& command) {
  // In "C:\b.exe" -q the closing quote is at index 9, so the 8 characters from index 1 are the
  // program. Without a closing quote the whole rest is taken. An unquoted command ends at its
  // first space, or is taken whole when it has none.
  if (!command.empty() && command[0] == L'"') {
    const size_t close = command.find(L'"', 1);
    return command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  }
  return command.substr(0, command.find(L' '));
}

// Judges the entry of each place by itself, so two places can give two findings. In each, a
// missing file is reported before the folder is compared, as the folder of a program that is gone
// says nothing useful.
void CheckAutostart(FindingList& findings, const std::wstring& pluginFolder,
                    const std::vector<RegistryPlace>& places) {
  bool found = false;
  for (const RegistryPlace& place : places) {
    const ReadKey run(place, kRunKey);
    const std::wstring command = run.String(kRunValue);
    if (command.empty()) continue;
    // Set before the entry is judged: a broken entry has its own finding and must not also be
    // reported as missing.
    found = true;
    const std::wstring program = ProgramOfCommand(command);
    const std::string where = place.name + "\\Microsoft\\Windows\\CurrentVersion\\Run\\" +
                              Utf8(kRunValue) + " = " + Utf8(command);
    if (!IsFile(program))
      findings.Fault("autostart", where + ", which does not exist",
                     ReinstallEntriesTodo() + ", or delete the value");
    else if (_wcsicmp(FolderOf(program).c_str(), pluginFolder.c_str()) != 0)
      findings.Warning("autostart",
                       where + ", not beside the plug-in in use (" + Utf8(pluginFolder) + ")",
                       "remove the older copy, or " + ReinstallEntriesTodo());
    else
      findings.Ok("autostart", where);
  }
  // Reached without an entry only when every place came up empty, so this warning appears once and
  // not for each place.
  if (!found)
    findings.Warning("autostart",
                     "no Run value npVistrelBridge: the bridge does not start at "
                     "logon",
                     ReinstallEntriesTodo() + ", or add the value (docs/bridge.md)");
}

}  // namespace

// Gives each program once, in the order of the places, even when several places name it. The files
// are not checked for existence.
std::vector<std::wstring> AutostartPrograms(const std::vector<RegistryPlace>& places) {
  std::vector<std::wstring> programs;
  for (const RegistryPlace& place : places) {
    const std::wstring command = ReadKey(place, kRunKey).String(kRunValue);
    if (command.empty()) continue;
    const std::wstring program = ProgramOfCommand(command);
    bool known = false;
    // Compared without regard to case, as Windows treats file names.
    for (const std::wstring& other : programs)
      known = known || _wcsicmp(other.c_str(), program.c_str()) == 0;
    if (!known) programs.push_back(program);
  }
  return programs;
}

// The folder is expected without a backslash at its end, as one is added here. The port has to be
// settled before CheckRunning, which both searches by its number and quotes its source.
void CheckBridge(const policy::SiteLockPolicy& policy, const std::wstring& pluginFolder,
                 const std::vector<RegistryPlace>& places, uint16_t givenPort,
                 const ExpectedPlugin& expected, std::vector<Finding>& all) {
  FindingList findings(all, "bridge");
  const std::wstring program = pluginFolder + L"\\" + kBridgeProgram;
  // A missing program is only a warning, and the later checks still run: a bridge may be running
  // from another folder.
  if (IsFile(program)) {
    const std::string version = FileVersionOf(program);
    findings.Ok("program", Utf8(program) + (version.empty() ? "" : ", version " + version));
  } else {
    findings.Warning("program",
                     "no npvistrel-bridge.exe beside the plug-in in " + Utf8(pluginFolder) +
                         ": pages in current browsers cannot reach it",
                     "install the current package, which carries the bridge");
  }
  Port port = ReadPort(policy);
  if (!port.problem.empty())
    findings.Warning("port", port.problem + ": the bridge takes " + std::to_string(port.number),
                     "write BridgePort as a REG_DWORD from 1 to 65535, or delete it");
  // 0 means that no port was given. A given port applies to this check only; the bridge's own
  // setting is not changed.
  if (givenPort != 0) {
    findings.Ok("port", std::to_string(givenPort) + " (given with --port; the bridge itself takes " +
                            std::to_string(port.number) + ", " + port.source + ")");
    // Replaced only after the finding above was written, because that text still needs the
    // bridge's own number and source.
    port.number = givenPort;
    port.source = "given with --port";
  } else if (port.problem.empty()) {
    // Reported as fine only when no problem was found, so a bad BridgePort does not get a warning
    // and an approval together.
    findings.Ok("port", std::to_string(port.number) + " (" + port.source + ")");
  }
  CheckRunning(findings, port, expected);
  CheckAutostart(findings, pluginFolder, places);
}

}  // namespace doctor
