#include "tools/doctor/SiteLockChecks.h"

#include <windows.h>

#include "policy/ListEntries.h"
#include "policy/Origin.h"
#include "policy/PathRules.h"
#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

const wchar_t kRememberedKey[] = L"Software\\npVistrel\\RememberedOrigins";

std::string YesNo(bool value) { return value ? "1" : "0"; }

void CheckOrigins(FindingList& findings, const policy::SiteLockPolicy& policy,
                  const std::string& key) {
  if (policy.allowedOrigins.empty()) {
    std::string found = policy.source == policy::PolicySource::kNone
                            ? "none listed (no policy key exists): "
                            : "none listed in " + key + ": ";
    if (policy.askUnlistedOrigins)
      found += "the user is asked about every site's page";
    else if (policy.allowLocalPages)
      found += "only pages of this PC may use the device; a site's pages get -6";
    else
      found += "no page may use the device (local pages are not allowed either)";
    findings.Add(
        "allowed origins",
        policy.allowLocalPages || policy.askUnlistedOrigins ? Verdict::kWarning : Verdict::kFault,
        found,
        "list the counter's site in AllowedOrigins (REG_MULTI_SZ) of " + key +
            ", for example https://counter.bank.example (docs/security.md)");
    return;
  }
  // The plug-in's own judgement of each entry.
  std::vector<std::string> unusable;
  for (const std::string& entry : policy.allowedOrigins) {
    const std::wstring problem =
        policy::OriginEntryProblem(std::wstring(entry.begin(), entry.end()));
    if (!problem.empty()) unusable.push_back(entry + " (" + Utf8(problem) + ")");
  }
  const std::string todo =
      "write each as scheme://host or scheme://host:port, e.g. https://counter.bank.example, or "
      "https://*.bank.example for its subdomains, separated by commas, in AllowedOrigins of " + key;
  if (unusable.size() == policy.allowedOrigins.size())
    findings.Fault("allowed origins",
                   "none of the entries can match a page, so every site's page is refused (-6): " +
                       Joined(unusable),
                   todo);
  else if (!unusable.empty())
    findings.Warning("allowed origins",
                     Joined(policy.allowedOrigins) + "; these match no page: " + Joined(unusable),
                     todo);
  else
    findings.Ok("allowed origins", Joined(policy.allowedOrigins));
}

void CheckFolders(FindingList& findings, const policy::SiteLockPolicy& policy,
                  const std::string& key) {
  const std::string network = std::string("; network paths ") +
                              (policy.allowNetworkPaths ? "allowed inside them" : "refused");
  if (policy.allowedFolders.empty()) {
    findings.Ok("allowed folders", "none set: a page may name any local path" + network);
    return;
  }
  // An entry the plug-in cannot use holds no path at all, whatever this
  // program's current folder holds.
  std::string list, missing, unusable;
  for (const std::wstring& folder : policy.allowedFolders) {
    list += (list.empty() ? "" : ", ") + Utf8(folder);
    const std::wstring problem = policy::FolderEntryProblem(folder);
    if (!problem.empty())
      unusable += (unusable.empty() ? "" : "; ") + Utf8(folder) + ": " + Utf8(problem);
    else if (!IsFolder(folder))
      missing += (missing.empty() ? "" : ", ") + Utf8(folder);
  }
  if (!unusable.empty())
    findings.Fault("allowed folders",
                   list + network + "; the plug-in refuses every path under " + unusable,
                   "write each folder as a full path, e.g. C:\\Scans\\in or "
                   "\\\\server\\share\\in, separated by ';', in AllowedFolders of " + key);
  else if (missing.empty())
    findings.Ok("allowed folders", list + network);
  else
    findings.Warning("allowed folders", list + network + "; missing: " + missing,
                     "make the missing folders, or correct AllowedFolders: pages saving there "
                     "fail");
}

// The answers kept from the dialog: one REG_DWORD per origin, 0 blocked.
void CheckRememberedAnswers(FindingList& findings, const policy::SiteLockPolicy& policy) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRememberedKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS)
    return;
  std::vector<std::string> blocked, allowed;
  for (DWORD index = 0; index < 10000; ++index) {
    wchar_t name[2048];
    DWORD length = 2048, type = 0, value = 0, size = sizeof(value);
    const LONG status = RegEnumValueW(key, index, name, &length, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_DWORD) continue;
    (value != 0 ? allowed : blocked).push_back(Utf8(std::wstring(name, length)));
  }
  RegCloseKey(key);
  if (!allowed.empty())
    findings.Ok(
        "remembered answers",
        "allowed always by this user: " + Joined(allowed) +
            (policy::MayRememberAllowance(policy) ? "" : " (not honoured under Group Policy)"));
  if (!blocked.empty())
    findings.Warning("remembered answers", "blocked by this user: " + Joined(blocked),
                     "if a counter page is among them, delete its value under "
                     "HKCU\\Software\\npVistrel\\RememberedOrigins");
}

// A Group Policy key without any site-lock value (one that sets only the
// bridge's port, say) still wins entirely: the lists below it are not read.
void CheckHiddenPolicy(FindingList& findings, const policy::SiteLockPolicy& policy,
                       const std::string& key) {
  if (policy.source != policy::PolicySource::kGroupPolicy || policy.valuesFound > 0) return;
  const policy::SiteLockPolicy below =
      policy::ReadSiteLockPolicyFrom(policy::PolicySource::kMachine);
  if (below.valuesFound == 0) return;
  std::string held;
  HKEY gp = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, policy::kGroupPolicyKey, 0, KEY_READ | KEY_WOW64_32KEY,
                    &gp) == ERROR_SUCCESS) {
    for (DWORD index = 0; index < 1000; ++index) {
      wchar_t name[256];
      DWORD length = 256;
      if (RegEnumValueW(gp, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      held += (held.empty() ? "" : ", ") + Utf8(std::wstring(name, length));
    }
    RegCloseKey(gp);
  }
  const std::string belowKey = Utf8(below.sourceKey);
  findings.Fault("policy key",
                 key + " holds no site-lock value (" +
                     (held.empty() ? std::string("it is empty") : "only " + held) +
                     "), yet as it exists it wins entirely: the site lock of " + belowKey +
                     (below.allowedOrigins.empty() ? std::string()
                                                   : " (AllowedOrigins " +
                                                         Joined(below.allowedOrigins) + ")") +
                     " is not read",
                 "set the site lock in the same Group Policy (the npVistrel templates' Allowed "
                 "origins, docs/security.md), or take " +
                     (held.empty() ? std::string("the policy") : held) +
                     " out of the Group Policy and set it in " + belowKey +
                     ", run gpupdate /force and delete the key if it is left (reg delete \"" +
                     key + "\" /f /reg:32)");
}

}  // namespace

policy::SiteLockPolicy CheckSiteLock(std::vector<Finding>& all) {
  FindingList findings(all, "site lock");
  const policy::SiteLockPolicy policy = policy::ReadSiteLockPolicy();
  const std::string key =
      policy.sourceKey.empty() ? "HKLM\\Software\\npVistrel" : Utf8(policy.sourceKey);
  if (policy.source == policy::PolicySource::kNone)
    findings.Ok("policy key",
                "none of HKLM\\Software\\Policies\\npVistrel, "
                "HKLM\\Software\\npVistrel, HKCU\\Software\\npVistrel exists: the "
                "defaults hold");
  else
    findings.Ok("policy key", key + " (the first that exists wins; the others are not read)");
  CheckHiddenPolicy(findings, policy, key);
  for (const std::wstring& problem : policy.problems)
    findings.Warning("policy value", Utf8(problem) + ": counts as absent",
                     "write it with the type docs/security.md gives");

  CheckOrigins(findings, policy, key);
  findings.Ok("local pages",
              "AllowLocalPages " + YesNo(policy.allowLocalPages) +
                  (policy.allowLocalPages ? ": file pages and localhost may use the device"
                                          : ": pages of this PC are refused too"));
  findings.Ok("dialog",
              "AskUnlistedOrigins " + YesNo(policy.askUnlistedOrigins) +
                  (policy.askUnlistedOrigins
                       ? std::string(": unlisted sites are asked about") +
                             (policy::MayRememberAllowance(policy) ? "" : ", without Allow always")
                       : ": unlisted sites are refused without asking"));
  CheckFolders(findings, policy, key);
  CheckRememberedAnswers(findings, policy);
  return policy;
}

}  // namespace doctor
