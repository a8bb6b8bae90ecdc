/*
 * Turns registry settings into a SiteLockPolicy and judges a page's origin by it.
 * ReadSiteLockPolicyFrom walks three keys in order of precedence and has ReadValues fill the
 * policy from the first one that exists; later keys are not merged in. JudgeOrigin weighs an
 * origin against that policy and then against the user's stored answer, which is read from the
 * registry anew whenever it is needed. RememberAnswer writes those answers, and
 * MayRememberAllowance is the one test that both writing and judging apply to an allowance.
 */
#include "policy/SiteLock.h"

#include <windows.h>

#include "policy/ListEntries.h"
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

// Goes char by char, so it is right for ASCII only: where char is signed, 0xE9 would become
// 0xFFE9.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Needs policy.sourceKey set already, since each problem's text begins with it. An absent value or
// one of the wrong type leaves the field at its default; the latter is still counted in
// valuesFound.
void ReadValues(const RegistryKey& key, SiteLockPolicy& policy) {
  const std::wstring where = policy.sourceKey + L"\\";
  std::vector<std::wstring> list;
  switch (key.MultiString(kAllowedOriginsValue, &list)) {
    case ValueRead::kRead:
      ++policy.valuesFound;
      // An item that is no origin is reported and skipped, and the rest of the list still counts.
      for (const std::wstring& item : SplitList(list, kOriginSeparators)) {
        std::string ascii;
        if (AsciiOrigin(item, &ascii)) policy.allowedOrigins.push_back(ascii);
        else policy.problems.push_back(where + kAllowedOriginsValue + L": not an origin: " + item);
      }
      break;
    case ValueRead::kWrongType:
      ++policy.valuesFound;
      policy.problems.push_back(where + kAllowedOriginsValue + L": not REG_MULTI_SZ");
      break;
    case ValueRead::kAbsent:
      break;
  }
  // The vector is used for both lists: emptied here so that no origin can pass for a folder.
  list.clear();
  switch (key.MultiString(kAllowedFoldersValue, &list)) {
    case ValueRead::kRead:
      ++policy.valuesFound;
      policy.allowedFolders = SplitList(list, kFolderSeparators);
      break;
    case ValueRead::kWrongType:
      ++policy.valuesFound;
      policy.problems.push_back(where + kAllowedFoldersValue + L": not REG_MULTI_SZ");
      break;
    case ValueRead::kAbsent:
      break;
  }
  // Each row ties a value's name to the field it sets. Any number but 0 turns the flag on, so 2
  // does the same as 1.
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
        ++policy.valuesFound;
        *flag.value = number != 0;
        break;
      case ValueRead::kWrongType:
        ++policy.valuesFound;
        policy.problems.push_back(where + flag.name + L": not REG_DWORD");
        break;
      case ValueRead::kAbsent:
        break;
    }
  }
}

}  // namespace

SiteLockPolicy ReadSiteLockPolicy() { return ReadSiteLockPolicyFrom(PolicySource::kGroupPolicy); }

SiteLockPolicy ReadSiteLockPolicyFrom(PolicySource first) {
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
    // Relies on the order in which PolicySource declares its values: with kMachine as `first`, the
    // Group Policy row is skipped, and with kNone all three are.
    if (place.source < first) continue;
    RegistryKey key;
    const KeyOpen opened = key.Open(place.root, place.path);
    if (opened == KeyOpen::kAbsent) continue;
    // Set before the key's state is looked at, so a Group Policy key that cannot be read still
    // rules out remembered allowances.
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

// The order decides: a listed origin or an allowed local page is let in before the stored answers
// are read, so a remembered block has no effect on it.
OriginStanding JudgeOrigin(const SiteLockPolicy& policy, const std::string& origin) {
  if (origin.empty()) return OriginStanding::kRefused;
  for (const std::string& entry : policy.allowedOrigins)
    if (OriginEntryMatches(entry, origin)) return OriginStanding::kAllowed;
  if (policy.allowLocalPages && IsLocalPageOrigin(origin)) return OriginStanding::kAllowed;
  const RememberedAnswer remembered = RememberedAnswerFor(origin);
  if (remembered == RememberedAnswer::kBlock) return OriginStanding::kRefused;
  // An allowance that may not be honoured falls through to the last line, as if the user had never
  // answered.
  if (remembered == RememberedAnswer::kAllow && MayRememberAllowance(policy))
    return OriginStanding::kAllowed;
  return policy.askUnlistedOrigins ? OriginStanding::kAsk : OriginStanding::kRefused;
}

RememberedAnswer RememberedAnswerFor(const std::string& origin) {
  if (origin.empty()) return RememberedAnswer::kNone;
  RegistryKey key;
  // A key that is missing or cannot be read counts as no answer.
  if (key.Open(HKEY_CURRENT_USER, kRememberedOriginsKey) != KeyOpen::kOpened)
    return RememberedAnswer::kNone;
  DWORD answer = 0;
  if (key.Dword(Widen(origin).c_str(), &answer) != ValueRead::kRead) return RememberedAnswer::kNone;
  return answer != 0 ? RememberedAnswer::kAllow : RememberedAnswer::kBlock;
}

bool MayRememberAllowance(const SiteLockPolicy& policy) {
  return policy.source != PolicySource::kGroupPolicy;
}

// A block is stored under any policy, an allowance only where MayRememberAllowance agrees. False
// means that nothing was stored.
bool RememberAnswer(const SiteLockPolicy& policy, const std::string& origin, bool allow) {
  if (origin.empty() || (allow && !MayRememberAllowance(policy))) return false;
  return WriteDword(HKEY_CURRENT_USER, kRememberedOriginsKey, Widen(origin).c_str(),
                    allow ? 1 : 0);
}

}  // namespace policy
