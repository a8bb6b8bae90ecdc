#include "tools/doctor/SiteLockChecks.h"

#include <windows.h>

#include "policy/Origin.h"
#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

const wchar_t kRememberedKey[] = L"Software\\npVistrel\\RememberedOrigins";

std::string YesNo(bool value) { return value ? "1" : "0"; }

// Whether an entry of AllowedOrigins can admit any page: an origin, or a
// leading wildcard label before a domain.
bool IsUsableEntry(const std::string& entry) {
  const size_t scheme = entry.find("://");
  if (scheme != std::string::npos && entry.compare(scheme + 3, 2, "*.") == 0)
    return !policy::NormaliseOrigin(entry.substr(0, scheme + 3) + entry.substr(scheme + 5)).empty();
  const std::string origin = policy::NormaliseOrigin(entry);
  return !origin.empty() && origin != policy::kFilePageOrigin;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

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
  std::vector<std::string> unusable;
  for (const std::string& entry : policy.allowedOrigins)
    if (!IsUsableEntry(entry)) unusable.push_back(entry);
  if (!unusable.empty())
    findings.Warning("allowed origins",
                     Joined(policy.allowedOrigins) + "; these match no page: " + Joined(unusable),
                     "write each as scheme://host[:port], e.g. https://counter.bank.example, "
                     "or https://*.bank.example for its subdomains");
  else
    findings.Ok("allowed origins", Joined(policy.allowedOrigins));
}

void CheckFolders(FindingList& findings, const policy::SiteLockPolicy& policy) {
  const std::string network = std::string("; network paths ") +
                              (policy.allowNetworkPaths ? "allowed inside them" : "refused");
  if (policy.allowedFolders.empty()) {
    findings.Ok("allowed folders", "none set: a page may name any local path" + network);
    return;
  }
  std::string list, missing;
  for (const std::wstring& folder : policy.allowedFolders) {
    list += (list.empty() ? "" : ", ") + Utf8(folder);
    if (!IsFolder(folder)) missing += (missing.empty() ? "" : ", ") + Utf8(folder);
  }
  if (missing.empty())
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
  CheckFolders(findings, policy);
  CheckRememberedAnswers(findings, policy);
  return policy;
}

}  // namespace doctor
