// The rules a page's path must pass: device forms, streams, reserved names,
// network paths, the allowed folders after "..", short names and links, and
// relative names taken into the captures folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "policy/PathRules.h"
#include "policy/ResolvedPaths.h"
#include "tests/util/TempFolder.h"

namespace {

using policy::CheckPagePath;
using policy::SiteLockPolicy;

class PathRules : public ::testing::Test {
 protected:
  void SetUp() override {
    allowed = folder / L"Long Folder Name";
    CreateDirectoryW(allowed.c_str(), nullptr);
    CreateDirectoryW((folder / L"Long Folder Name2").c_str(), nullptr);
    wchar_t saved[MAX_PATH];
    savedProfile.assign(saved, GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH));
    SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"USERPROFILE", savedProfile.c_str()); }

  testing_util::TempFolder folder;
  testing_util::TempFolder profile;
  std::wstring allowed;
  std::wstring savedProfile;
};

struct Case {
  std::wstring path;
  bool allowed;
  std::wstring fullPath;  // when allowed; "" for "the path as given"
};

void Expect(const SiteLockPolicy& p, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const policy::PathCheck check = CheckPagePath(p, c.path);
    EXPECT_EQ(check.allowed, c.allowed) << "path " << testing::PrintToString(c.path)
                                        << ", rule " << testing::PrintToString(check.rule);
    if (check.allowed) EXPECT_EQ(check.fullPath, c.fullPath.empty() ? c.path : c.fullPath);
    else EXPECT_FALSE(check.rule.empty());
  }
}

TEST_F(PathRules, RefusedWhateverTheFoldersSay) {
  SiteLockPolicy open;  // no allowed folders: any local path passes the rest
  const std::wstring a = allowed + L"\\a.jpg";
  Expect(open, {
                   {a, true, L""},
                   {L"C:\\elsewhere\\scan.jpg", true, L""},
                   {L"\\\\.\\C:\\x.jpg", false, L""},
                   {L"\\\\?\\" + a, false, L""},
                   {L"\\??\\" + a, false, L""},
                   {L"//./pipe/vistrel", false, L""},
                   {L"\\\\.\\PhysicalDrive0", false, L""},
                   {a + L"::$DATA", false, L""},
                   {allowed + L"\\CON", false, L""},
                   {allowed + L"\\nul.txt", false, L""},
                   {allowed + L"\\COM1.jpg", false, L""},
                   {allowed + L"\\lpt9 .jpg", false, L""},
                   {allowed + L"\\conin$", false, L""},
                   {allowed + L"\\console.jpg", true, L""},
                   {L"\\\\some.host\\share\\a.jpg", false, L""},
                   {L"//some.host/share/a.jpg", false, L""},
                   {L"N:\\scans\\a.jpg", false, L""},
                   {a + L":hidden", false, L""},
                   {L"C:a.jpg", false, L""},
                   {L"\\a.jpg", false, L""},
                   {std::wstring(L"C:\\a\0b.jpg", 10), false, L""},
               });
}

// The log names the rule: the one that really applies.
TEST_F(PathRules, TheRuleNamedIsTheOneThatApplies) {
  const struct {
    std::wstring path;
    const wchar_t* rule;
  } cases[] = {
      {allowed + L"\\a.jpg:hidden", L"alternate data stream"},
      {L"scans\\a.jpg:x", L"alternate data stream"},
      {L"C:a.jpg", L"relative to a drive's current folder"},
      {L"c:..\\a.jpg", L"relative to a drive's current folder"},
      {L"\\a.jpg", L"relative to the current drive"},
      {std::wstring(L"C:\\a\0b.jpg", 10), L"embedded NUL"},
      {L"..\\a.jpg", L"leaves the captures folder"},
  };
  for (const auto& c : cases) {
    const policy::PathCheck check = CheckPagePath(SiteLockPolicy(), c.path);
    EXPECT_FALSE(check.allowed) << testing::PrintToString(c.path);
    EXPECT_EQ(check.rule, c.rule) << testing::PrintToString(c.path);
  }
}

TEST_F(PathRules, InsideTheAllowedFoldersOnceResolved) {
  SiteLockPolicy p;
  p.allowedFolders = {allowed};
  const std::wstring a = allowed + L"\\a.jpg";
  std::wstring forward = allowed + L"/sub/b.jpg";
  for (wchar_t& c : forward) c = c == L'\\' ? L'/' : c;
  std::wstring upper = allowed;
  CharUpperW(&upper[0]);
  wchar_t shortName[MAX_PATH] = {};
  GetShortPathNameW(allowed.c_str(), shortName, MAX_PATH);
  Expect(p, {
                {a, true, L""},
                {allowed, true, L""},
                {allowed + L"\\new\\deeper\\c.jpg", true, L""},
                {allowed + L"\\sub\\..\\a.jpg", true, a},
                {forward, true, allowed + L"\\sub\\b.jpg"},
                {a + L". . ", true, a},
                {upper + L"\\a.jpg", true, L""},
                {std::wstring(shortName) + L"\\a.jpg", true, L""},
                {allowed + L"\\..\\outside.jpg", false, L""},
                {allowed + L"2\\a.jpg", false, L""},
                {folder / L"a.jpg", false, L""},
                {L"C:\\Windows\\win.ini", false, L""},
                {L"a.jpg", false, L""},
            });
  EXPECT_NE(std::wstring(shortName), L"") << "no short name to try";
}

TEST_F(PathRules, ALinkInsideAnAllowedFolderThatLeadsOutIsRefused) {
  // Made by tests/wine-prefix: allowed\out leads to ..\outside.
  SiteLockPolicy p;
  p.allowedFolders = {L"C:\\npvistrel-links\\allowed"};
  ASSERT_NE(GetFileAttributesW(L"C:\\npvistrel-links\\allowed\\out"), INVALID_FILE_ATTRIBUTES)
      << "the prefix has no link to test with";
  Expect(p, {
                {L"C:\\npvistrel-links\\allowed\\a.jpg", true, L""},
                {L"C:\\npvistrel-links\\allowed\\out\\a.jpg", false, L""},
                {L"C:\\npvistrel-links\\allowed\\out\\new\\a.jpg", false, L""},
            });
  p.allowedFolders = {L"C:\\npvistrel-links\\outside"};
  Expect(p, {{L"C:\\npvistrel-links\\allowed\\out\\a.jpg", true, L""}});
}

// Folders' resolutions are kept for a moment: a folder that becomes a link
// leading out is refused once that moment is over, and one made again
// counts again. Made by tests/wine-prefix: carrier-<code page>\door, a link
// to C:\npvistrel-links\outside; the folder is moved into the allowed one
// in place of a folder of the same name (Wine cannot rename a link itself).
class ChangingFolder {
 public:
  ChangingFolder() {
    const std::wstring page = std::to_wstring(GetACP());
    carrier = kBase + L"\\..\\carrier-" + page;
    day = kBase + L"\\day-" + page;
    before = kBase + L"\\day-before-" + page;
    Restore();
  }
  ~ChangingFolder() { Restore(); }
  // Whatever a run left: the carrier back, the plain folders gone.
  void Restore() {
    if (GetFileAttributesW(carrier.c_str()) == INVALID_FILE_ATTRIBUTES) MoveFileW(day.c_str(), carrier.c_str());
    RemoveDirectoryW((day + L"\\door").c_str());
    RemoveDirectoryW(day.c_str());
    RemoveDirectoryW((before + L"\\door").c_str());
    RemoveDirectoryW(before.c_str());
  }
  const std::wstring kBase = L"C:\\npvistrel-links\\allowed";
  std::wstring carrier, day, before;
};

TEST_F(PathRules, AFolderThatChangesIsSeenWithinTheKeepTime) {
  ChangingFolder f;
  ASSERT_NE(GetFileAttributesW((f.carrier + L"\\door").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the prefix has no link to test with";
  ASSERT_TRUE(CreateDirectoryW(f.day.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((f.day + L"\\door").c_str(), nullptr));
  SiteLockPolicy p;
  p.allowedFolders = {f.kBase};
  const std::wstring scan = f.day + L"\\door\\scan.jpg";
  ASSERT_TRUE(CheckPagePath(p, scan).allowed);

  // How long after a change the check first answers as it should.
  const auto firstAnswer = [&](bool allowed) {
    const DWORD start = GetTickCount();
    while (CheckPagePath(p, scan).allowed != allowed) {
      if (GetTickCount() - start > policy::kResolvedFolderKeepMs + 1500) return static_cast<DWORD>(-1);
      Sleep(50);
    }
    return GetTickCount() - start;
  };
  ASSERT_TRUE(MoveFileW(f.day.c_str(), f.before.c_str()));
  ASSERT_TRUE(MoveFileW(f.carrier.c_str(), f.day.c_str()));
  EXPECT_LE(firstAnswer(false), policy::kResolvedFolderKeepMs + 500) << "the link out was never seen";

  ASSERT_TRUE(MoveFileW(f.day.c_str(), f.carrier.c_str()));
  ASSERT_TRUE(MoveFileW(f.before.c_str(), f.day.c_str()));
  EXPECT_LE(firstAnswer(true), policy::kResolvedFolderKeepMs + 500) << "the folder back was never seen";
  // Removed, and made again: paths in it pass all the while.
  ASSERT_TRUE(RemoveDirectoryW((f.day + L"\\door").c_str()));
  EXPECT_TRUE(CheckPagePath(p, scan).allowed);
  ASSERT_TRUE(CreateDirectoryW((f.day + L"\\door").c_str(), nullptr));
  EXPECT_TRUE(CheckPagePath(p, scan).allowed);
}

TEST_F(PathRules, NetworkPathsOnlyWhenAllowedAndInsideAnAllowedFolder) {
  SiteLockPolicy p;
  p.allowNetworkPaths = true;
  Expect(p, {{L"N:\\a.jpg", false, L""}});  // allowed, but no folder names the share
  p.allowedFolders = {L"N:\\scans"};
  CreateDirectoryW(L"N:\\scans", nullptr);
  Expect(p, {{L"N:\\scans\\a.jpg", true, L""}, {L"N:\\other\\a.jpg", false, L""}});
  p.allowNetworkPaths = false;
  Expect(p, {{L"N:\\scans\\a.jpg", false, L""}});
}

// A relative allowed folder holds nothing, not even what lies under the
// current folder by that name: a browser's current folder is anyone's guess.
TEST_F(PathRules, ARelativeAllowedFolderHoldsNothing) {
  wchar_t current[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  SiteLockPolicy p;
  p.allowedFolders = {L"Long Folder Name", allowed + L"2"};
  Expect(p, {
                {allowed + L"\\scan.jpg", false, L""},
                {allowed + L"2\\scan.jpg", true, L""},
            });
  SetCurrentDirectoryW(current);
}

TEST_F(PathRules, RelativeNamesGoIntoTheCapturesFolder) {
  const std::wstring captures = profile / L"npVistrelCaptures";
  EXPECT_EQ(policy::CapturesFolder(), captures);
  SiteLockPolicy open;
  Expect(open, {
                   {L"scan.jpg", true, captures + L"\\scan.jpg"},
                   {L"day/scan.jpg", true, captures + L"\\day\\scan.jpg"},
                   {L"..\\..\\Windows\\win.ini", false, L""},
               });
  EXPECT_TRUE(testing_util::IsFolder(captures)) << "made when a relative name passes";
  SiteLockPolicy p;
  p.allowedFolders = {captures};
  Expect(p, {{L"scan.jpg", true, captures + L"\\scan.jpg"}});
}

}  // namespace
