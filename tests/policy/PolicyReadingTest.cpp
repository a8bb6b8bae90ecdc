// The policy as the registry holds it: the first key that exists wins
// whole, values of the wrong type count as absent, and the user's
// remembered answers.
#include <gtest/gtest.h>

#include "policy/SiteLock.h"
#include "tests/support/ScratchRegistry.h"

namespace {

using testing_util::ScratchRegistry;
const HKEY kMachine = HKEY_LOCAL_MACHINE;
const HKEY kUser = HKEY_CURRENT_USER;
// Both paths lie under a hive, so the tests name a key by hive and path together. The order the
// tests prove is Group Policy's key under HKLM, then the settings key under HKLM, then the
// settings key under HKCU.
const wchar_t* const kPolicies = policy::kGroupPolicyKey;
const wchar_t* const kSettings = policy::kSettingsKey;

// Pins the defaults that the later tests measure against. Local pages start allowed, so a test
// that wants to see a stored value take effect there has to store 0, not 1.
TEST(PolicyReading, NoKeyGivesTheDefaults) {
  ScratchRegistry registry;
  const policy::SiteLockPolicy p = policy::ReadSiteLockPolicy();
  EXPECT_EQ(p.source, policy::PolicySource::kNone);
  EXPECT_TRUE(p.allowedOrigins.empty());
  EXPECT_TRUE(p.allowLocalPages);
  EXPECT_FALSE(p.askUnlistedOrigins);
  EXPECT_TRUE(p.allowedFolders.empty());
  EXPECT_FALSE(p.allowNetworkPaths);
  EXPECT_TRUE(p.problems.empty());
}

// Keys are added from the weakest to the strongest, with a read after each step, so each read
// shows the newest key displacing the ones before it. Creating them in the opposite order would
// prove nothing about the weaker keys.
TEST(PolicyReading, TheFirstKeyThatExistsWinsWhole) {
  ScratchRegistry registry;
  ScratchRegistry::SetMultiString(kUser, kSettings, L"AllowedOrigins", {L"https://user.example"});
  // 0 differs from the default of true, so a merge of the user's key into the machine's would show
  // up below.
  ScratchRegistry::SetDword(kUser, kSettings, L"AllowLocalPages", 0);
  EXPECT_EQ(policy::ReadSiteLockPolicy().sourceKey, L"HKCU\\Software\\npVistrel");

  ScratchRegistry::SetMultiString(kMachine, kSettings, L"AllowedOrigins",
                                  {L"https://a.example, https://b.example", L" https://c.example"});
  // Folders are split at semicolons as well as between the strings of the value: two strings here
  // give three folders. Origins are split at commas, with the spaces around them dropped.
  ScratchRegistry::SetMultiString(kMachine, kSettings, L"AllowedFolders", {L"C:\\a;D:\\b", L"E:\\c"});
  policy::SiteLockPolicy p = policy::ReadSiteLockPolicy();
  EXPECT_EQ(p.source, policy::PolicySource::kMachine);
  EXPECT_EQ(p.allowedOrigins,
            (std::vector<std::string>{"https://a.example", "https://b.example", "https://c.example"}));
  EXPECT_EQ(p.allowedFolders, (std::vector<std::wstring>{L"C:\\a", L"D:\\b", L"E:\\c"}));
  EXPECT_TRUE(p.allowLocalPages) << "the user's value must not reach past the machine's key";

  // An empty Group Policy key hides both: the defaults, nothing listed.
  ScratchRegistry::CreateKey(kMachine, kPolicies);
  p = policy::ReadSiteLockPolicy();
  EXPECT_EQ(p.source, policy::PolicySource::kGroupPolicy);
  EXPECT_EQ(p.sourceKey, L"HKLM\\Software\\Policies\\npVistrel");
  EXPECT_TRUE(p.allowedOrigins.empty());
  EXPECT_TRUE(p.allowedFolders.empty());
  // The source already names Group Policy while the count is 0: a key wins by existing, not by
  // what it holds.
  EXPECT_EQ(p.valuesFound, 0);

  // A value of the bridge's is none of the site lock's: the key still wins.
  ScratchRegistry::SetDword(kMachine, kPolicies, L"BridgePort", 47900);
  EXPECT_EQ(policy::ReadSiteLockPolicy().valuesFound, 0);
  // What it hides: the machine's key, read as if the policy's were not there.
  const policy::SiteLockPolicy hidden = policy::ReadSiteLockPolicyFrom(policy::PolicySource::kMachine);
  EXPECT_EQ(hidden.source, policy::PolicySource::kMachine);
  // Counts registry values, not their entries: AllowedOrigins and AllowedFolders make 2, though
  // each lists three items.
  EXPECT_EQ(hidden.valuesFound, 2);
  EXPECT_EQ(hidden.allowedOrigins.size(), 3u);
}

TEST(PolicyReading, ValuesOfTheWrongTypeCountAsAbsentAndAreReported) {
  ScratchRegistry registry;
  ScratchRegistry::SetString(kMachine, kPolicies, L"AllowedOrigins", L"https://a.example");
  // Were the text converted to a number, local pages would be switched off. The default of true
  // expected below shows that it is not.
  ScratchRegistry::SetString(kMachine, kPolicies, L"AllowLocalPages", L"0");
  ScratchRegistry::SetDword(kMachine, kPolicies, L"AllowedFolders", 1);
  ScratchRegistry::SetMultiString(kMachine, kPolicies, L"AskUnlistedOrigins", {L"1"});
  ScratchRegistry::SetDword(kMachine, kPolicies, L"AllowNetworkPaths", 1);
  const policy::SiteLockPolicy p = policy::ReadSiteLockPolicy();
  EXPECT_TRUE(p.allowedOrigins.empty());
  EXPECT_TRUE(p.allowLocalPages);
  EXPECT_TRUE(p.allowedFolders.empty());
  EXPECT_FALSE(p.askUnlistedOrigins);
  EXPECT_TRUE(p.allowNetworkPaths) << "a value of the right type still counts";
  // Four values have the wrong type and the fifth, AllowNetworkPaths, is not reported. The
  // assertion is fatal because the next line indexes the list.
  ASSERT_EQ(p.problems.size(), 4u);
  EXPECT_NE(p.problems[0].find(L"AllowedOrigins"), std::wstring::npos);
}

// The steps build on each other: the policy is changed in place and the answers remembered midway
// are still there for the Group Policy part, so their order matters.
TEST(PolicyReading, StandingOfAnOriginWithTheUsersRememberedAnswers) {
  ScratchRegistry registry;
  policy::SiteLockPolicy p;
  p.allowedOrigins = {"https://counter.bank.example", "https://*.branch.example"};
  using policy::OriginStanding;
  EXPECT_EQ(policy::JudgeOrigin(p, "https://counter.bank.example"), OriginStanding::kAllowed);
  EXPECT_EQ(policy::JudgeOrigin(p, "https://a.branch.example"), OriginStanding::kAllowed);
  // On no list, yet allowed as a local page while allowLocalPages holds.
  EXPECT_EQ(policy::JudgeOrigin(p, "http://localhost:8080"), OriginStanding::kAllowed);
  EXPECT_EQ(policy::JudgeOrigin(p, "https://other.example"), OriginStanding::kRefused);
  EXPECT_EQ(policy::JudgeOrigin(p, ""), OriginStanding::kRefused);
  p.allowLocalPages = false;
  EXPECT_EQ(policy::JudgeOrigin(p, "file://"), OriginStanding::kRefused);
  p.askUnlistedOrigins = true;
  EXPECT_EQ(policy::JudgeOrigin(p, "https://other.example"), OriginStanding::kAsk);
  EXPECT_EQ(policy::JudgeOrigin(p, ""), OriginStanding::kRefused) << "no origin: never asked";

  EXPECT_TRUE(policy::RememberAnswer(p, "https://other.example", true));
  EXPECT_TRUE(policy::RememberAnswer(p, "https://bad.example", false));
  EXPECT_EQ(policy::JudgeOrigin(p, "https://other.example"), OriginStanding::kAllowed);
  EXPECT_EQ(policy::JudgeOrigin(p, "https://bad.example"), OriginStanding::kRefused);

  // Under Group Policy an allowance the user kept is not honoured, nor kept
  // anew; a block still is.
  p.source = policy::PolicySource::kGroupPolicy;
  EXPECT_FALSE(policy::MayRememberAllowance(p));
  // The kept allowance is passed over, so the origin falls back to being asked about, not to a
  // refusal.
  EXPECT_EQ(policy::JudgeOrigin(p, "https://other.example"), OriginStanding::kAsk);
  EXPECT_EQ(policy::JudgeOrigin(p, "https://bad.example"), OriginStanding::kRefused);
  EXPECT_FALSE(policy::RememberAnswer(p, "https://third.example", true));
  // The false above must also mean that nothing was stored, not only that the call reported
  // failure.
  EXPECT_EQ(policy::RememberedAnswerFor("https://third.example"), policy::RememberedAnswer::kNone);
}

}  // namespace
