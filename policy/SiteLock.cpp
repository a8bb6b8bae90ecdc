#include "policy/SiteLock.h"

#include <windows.h>

#include "policy/RegistryValues.h"

namespace policy {

const wchar_t kAllowedOriginsValue[] = L"AllowedOrigins";
const wchar_t kAllowLocalPagesValue[] = L"AllowLocalPages";
const wchar_t kAskUnlistedOriginsValue[] = L"AskUnlistedOrigins";
const wchar_t kAllowedFoldersValue[] = L"AllowedFolders";
const wchar_t kAllowNetworkPathsValue[] = L"AllowNetworkPaths";

const wchar_t kGroupPolicyKey[] = L"Software\\Policies\\npVistrel";
const wchar_t kSettingsKey[] = L"Software\\npVistrel";

namespace {

const wchar_t kRememberedOriginsKey[] = L"Software\\npVistrel\\RememberedOrigins";

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Origins are ASCII; anything else cannot be one and is left out.
bool Narrow(const std::wstring& wide, std::string* ascii) {
  ascii->clear();
  for (wchar_t c : wide) {
    if (c > 0x7E || c < 0x20) return false;
    ascii->push_back(static_cast<char>(c));
  }
  return true;
}

std::vector<std::wstring> SplitOn(const std::vector<std::wstring>& elements,
                                  const wchar_t* separators) {
  std::vector<std::wstring> items;
  for (const std::wstring& element : elements) {
    size_t start = 0;
    while (start <= element.size()) {
      size_t end = element.find_first_of(separators, start);
      if (end == std::wstring::npos) end = element.size();
      std::wstring item = element.substr(start, end - start);
      while (!item.empty() && (item.back() == L' ' || item.back() == L'\t')) item.pop_back();
      size_t lead = 0;
      while (lead < item.size() && (item[lead] == L' ' || item[lead] == L'\t')) ++lead;
      item.erase(0, lead);
      if (!item.empty()) items.push_back(item);
      start = end + 1;
    }
  }
  return items;
}

void ReadValues(const RegistryKey& key, SiteLockPolicy& policy) {
  const std::wstring where = policy.sourceKey + L"\\";
  std::vector<std::wstring> list;
  switch (key.MultiString(kAllowedOriginsValue, &list)) {
    case ValueRead::kRead:
      for (const std::wstring& item : SplitOn(list, L", \t")) {
        std::string ascii;
        if (Narrow(item, &ascii)) policy.allowedOrigins.push_back(ascii);
        else policy.problems.push_back(where + kAllowedOriginsValue + L": not an origin: " + item);
      }
      break;
    case ValueRead::kWrongType:
      policy.problems.push_back(where + kAllowedOriginsValue + L": not REG_MULTI_SZ");
      break;
    case ValueRead::kAbsent:
      break;
  }
  list.clear();
  switch (key.MultiString(kAllowedFoldersValue, &list)) {
    case ValueRead::kRead:
      policy.allowedFolders = SplitOn(list, L";");
      break;
    case ValueRead::kWrongType:
      policy.problems.push_back(where + kAllowedFoldersValue + L": not REG_MULTI_SZ");
      break;
    case ValueRead::kAbsent:
      break;
  }
  struct Flag {
    const wchar_t* name;
    bool* value;
  } flags[] = {{kAllowLocalPagesValue, &policy.allowLocalPages},
               {kAskUnlistedOriginsValue, &policy.askUnlistedOrigins},
               {kAllowNetworkPathsValue, &policy.allowNetworkPaths}};
  for (const Flag& flag : flags) {
    DWORD number = 0;
    switch (key.Dword(flag.name, &number)) {
      case ValueRead::kRead:
        *flag.value = number != 0;
        break;
      case ValueRead::kWrongType:
        policy.problems.push_back(where + flag.name + L": not REG_DWORD");
        break;
      case ValueRead::kAbsent:
        break;
    }
  }
}

}  // namespace

SiteLockPolicy ReadSiteLockPolicy() {
  struct Place {
    HKEY root;
    const wchar_t* path;
    PolicySource source;
    const wchar_t* name;
  } places[] = {
      {HKEY_LOCAL_MACHINE, kGroupPolicyKey, PolicySource::kGroupPolicy,
       L"HKLM\\Software\\Policies\\npVistrel"},
      {HKEY_LOCAL_MACHINE, kSettingsKey, PolicySource::kMachine, L"HKLM\\Software\\npVistrel"},
      {HKEY_CURRENT_USER, kSettingsKey, PolicySource::kUser, L"HKCU\\Software\\npVistrel"},
  };
  SiteLockPolicy policy;
  for (const Place& place : places) {
    RegistryKey key;
    const KeyOpen opened = key.Open(place.root, place.path);
    if (opened == KeyOpen::kAbsent) continue;
    policy.source = place.source;
    policy.sourceKey = place.name;
    if (opened == KeyOpen::kUnreadable) {
      // It exists, so it wins; what it says cannot be known: the defaults.
      policy.problems.push_back(policy.sourceKey + L": the key cannot be read");
      return policy;
    }
    ReadValues(key, policy);
    return policy;
  }
  return policy;
}

OriginStanding JudgeOrigin(const SiteLockPolicy& policy, const std::string& origin) {
  if (origin.empty()) return OriginStanding::kRefused;
  for (const std::string& entry : policy.allowedOrigins)
    if (OriginEntryMatches(entry, origin)) return OriginStanding::kAllowed;
  if (policy.allowLocalPages && IsLocalPageOrigin(origin)) return OriginStanding::kAllowed;
  const RememberedAnswer remembered = RememberedAnswerFor(origin);
  if (remembered == RememberedAnswer::kBlock) return OriginStanding::kRefused;
  if (remembered == RememberedAnswer::kAllow && MayRememberAllowance(policy))
    return OriginStanding::kAllowed;
  return policy.askUnlistedOrigins ? OriginStanding::kAsk : OriginStanding::kRefused;
}

RememberedAnswer RememberedAnswerFor(const std::string& origin) {
  if (origin.empty()) return RememberedAnswer::kNone;
  RegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, kRememberedOriginsKey) != KeyOpen::kOpened)
    return RememberedAnswer::kNone;
  DWORD answer = 0;
  if (key.Dword(Widen(origin).c_str(), &answer) != ValueRead::kRead) return RememberedAnswer::kNone;
  return answer != 0 ? RememberedAnswer::kAllow : RememberedAnswer::kBlock;
}

bool MayRememberAllowance(const SiteLockPolicy& policy) {
  return policy.source != PolicySource::kGroupPolicy;
}

bool RememberAnswer(const SiteLockPolicy& policy, const std::string& origin, bool allow) {
  if (origin.empty() || (allow && !MayRememberAllowance(policy))) return false;
  return WriteDword(HKEY_CURRENT_USER, kRememberedOriginsKey, Widen(origin).c_str(),
                    allow ? 1 : 0);
}

}  // namespace policy
