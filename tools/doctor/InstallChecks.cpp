/*
 * Compares what the installers recorded with how the plug-in is registered. The records are listed
 * first; without any, the check ends there. Two conflicts are then looked for: a setup program
 * installed for all users over an MSI package, and a per-machine install whose plug-in is
 * registered for one user only. Nothing is changed here: the commands are only text in the
 * findings.
 */
#include "tools/doctor/InstallChecks.h"

#include <windows.h>

#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"

namespace doctor {
namespace {

const char kSetupEntry[] =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel";

// Gives an empty text exactly when all three records are empty, which CheckInstall takes to mean
// that no installer was used.
std::string RecordsText(const InstallRecords& records) {
  std::string text;
  const auto add = [&text](const std::string& piece) {
    text += (text.empty() ? "" : "; ") + piece;
  };
  if (!records.msiProductCode.empty())
    add("the MSI package " + Utf8(records.msiProductCode) +
        (records.msiFolder.empty() ? "" : " in " + Utf8(records.msiFolder)));
  if (!records.setupAllUsersFolder.empty())
    add("the setup program for all users in " + Utf8(records.setupAllUsersFolder));
  if (!records.setupCurrentUserFolder.empty())
    add("the setup program for this user in " + Utf8(records.setupCurrentUserFolder));
  return text;
}

}  // namespace

void CheckInstall(const std::vector<RegistryPlace>& places, const RegistrationOutcome& registration,
                  std::vector<Finding>& all) {
  FindingList findings(all, "install");
  const InstallRecords records = ReadInstallRecords(places);
  const std::string text = RecordsText(records);
  if (text.empty()) {
    findings.Ok("installers", "no installer's record (no MSI product, no Uninstall entry of the "
                              "setup program): copied by hand or by another tool");
    return;
  }
  findings.Ok("installers", text);
  const std::string code = Utf8(records.msiProductCode);

  if (!records.msiProductCode.empty() && !records.setupAllUsersFolder.empty()) {
    findings.Fault(
        "setup over MSI",
        "the setup program was installed for all users (" + Utf8(records.setupAllUsersFolder) +
            ") over the MSI package " + code +
            ": the setup program's uninstaller would take the MSI's files and keys and leave "
            "its entry in the programs list",
        "keep the MSI install: as administrator, reg delete \"" + std::string(kSetupEntry) +
            "\" /f /reg:32, delete uninstall.exe in " + Utf8(records.setupAllUsersFolder) +
            ", then msiexec /fa " + code);
  }

  // A setup program's install for the current user alone does not count, as a registration under
  // that user is then what one expects.
  const bool perMachine = !records.msiProductCode.empty() || !records.setupAllUsersFolder.empty();
  if (!perMachine) return;
  bool machineEntry = false, userEntry = false;
  std::string userKey;
  for (const RegistrationEntry& entry : registration.entries) {
    // Entries that 32-bit browsers do not read are left out, so a machine entry of that sort does
    // not hide the fault below.
    if (!entry.readBy32BitBrowsers) continue;
    if (entry.place.compare(0, 4, "HKLM") == 0) {
      machineEntry = true;
    } else {
      userEntry = true;
      // With several user entries, the last one's key is the one named in the finding.
      userKey = entry.keyName;
    }
  }
  if (userEntry && !machineEntry) {
    // When both installers left a record, the MSI repair is suggested, in line with the advice
    // above to keep the MSI install. The machine's entry is restored before the user's key is
    // deleted, so the plug-in stays registered throughout.
    const std::string again =
        !records.msiProductCode.empty()
            ? "msiexec /fam " + code
            : "run the setup program again for all users (setup.exe /S /AllUsers)";
    findings.Fault("for all users",
                   "a per-machine install, but the plug-in is registered only under " + userKey +
                       ": the other users of this PC have no plug-in",
                   "as administrator, " + again + ", then reg delete \"" + userKey +
                       "\" /f, so that every user takes the machine's registration");
  }
}

}  // namespace doctor
