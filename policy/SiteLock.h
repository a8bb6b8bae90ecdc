// The site lock's policy: which pages may reach the device and which folders
// their paths may name, as an administrator or the user set it in the
// registry. Knows no NPAPI type.
#pragma once

#include <string>
#include <vector>

#include "policy/Origin.h"

namespace policy {

// Where the policy lives, in the order in which the first key that exists
// wins entirely (so a user's key can never widen an administrator's list);
// all in the 32-bit registry view.
enum class PolicySource {
  kGroupPolicy,   // HKLM\Software\Policies\npVistrel
  kMachine,       // HKLM\Software\npVistrel
  kUser,          // HKCU\Software\npVistrel
  kNone,          // no key: the defaults
};

struct SiteLockPolicy {
  PolicySource source = PolicySource::kNone;
  std::wstring sourceKey;  // "HKLM\Software\Policies\npVistrel", ... or "" for none
  // Normalised entries; an element of the registry's list may carry several,
  // separated by commas or blanks.
  std::vector<std::string> allowedOrigins;
  bool allowLocalPages = true;
  bool askUnlistedOrigins = false;
  // As written (an element may carry several, separated by ';').
  std::vector<std::wstring> allowedFolders;
  bool allowNetworkPaths = false;
  // Values of the wrong type and keys that could not be read, one text
  // each, for the log; the value counts as absent.
  std::vector<std::wstring> problems;
  // How many of the site lock's values the key holds (of any type): a key
  // with none still wins, with the defaults.
  int valuesFound = 0;
};

// The registry's value names, one table for the code that reads them and
// the Group Policy templates that write them.
extern const wchar_t kAllowedOriginsValue[];     // REG_MULTI_SZ
extern const wchar_t kAllowLocalPagesValue[];    // REG_DWORD, default 1
extern const wchar_t kAskUnlistedOriginsValue[]; // REG_DWORD, default 0
extern const wchar_t kAllowedFoldersValue[];     // REG_MULTI_SZ
extern const wchar_t kAllowNetworkPathsValue[];  // REG_DWORD, default 0

// The key names (under HKLM or HKCU) of the three places.
extern const wchar_t kGroupPolicyKey[];  // Software\Policies\npVistrel
extern const wchar_t kSettingsKey[];     // Software\npVistrel

SiteLockPolicy ReadSiteLockPolicy();
// The same, looking only at `first` and the places after it: what would be
// in force without the keys before it.
SiteLockPolicy ReadSiteLockPolicyFrom(PolicySource first);

// What a page of an origin may do.
enum class OriginStanding {
  kAllowed,  // listed, a local page allowed, or allowed by the user before
  kAsk,      // unlisted, and the policy asks the user
  kRefused,  // unlisted (or no origin at all), or blocked by the user before
};

// origin: normalised ("" when the page has none or an opaque one).
OriginStanding JudgeOrigin(const SiteLockPolicy& policy, const std::string& origin);

// The user's answers to the dialog that are kept: under
// HKCU\Software\npVistrel\RememberedOrigins, one DWORD per origin (1 allow,
// 0 block). An allowance is neither kept nor honoured while a Group Policy
// key is in force: only a block is.
enum class RememberedAnswer { kNone, kAllow, kBlock };
RememberedAnswer RememberedAnswerFor(const std::string& origin);
bool RememberAnswer(const SiteLockPolicy& policy, const std::string& origin, bool allow);
// Whether "Allow always" may be offered under this policy.
bool MayRememberAllowance(const SiteLockPolicy& policy);

}  // namespace policy
