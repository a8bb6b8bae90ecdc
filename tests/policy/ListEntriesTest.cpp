// The site lock's lists as the plug-in splits and judges them, which the
// check-up and both installers use too: which entries can never match, and
// the words that say why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy/ListEntries.h"

namespace {

// Runs tables of list texts through the origin and folder judges, and checks the splitter beneath
// such lists on its own. Each row pairs a whole list with the problems expected from it, and
// ExpectProblems takes the judge as a function pointer so that both kinds of list share one
// comparison. An empty problem list means that every entry in the text is usable.
struct ListCase {
  std::wstring text;
  // Each unusable entry, with a piece of why; empty when the list is usable.
  std::vector<std::pair<std::wstring, std::wstring>> problems;
};

// Problems must come back in the order the entries stand in the list. The entry text is compared
// exactly, but the reason only has to contain the given piece, so its wording can change around
// that piece.
void ExpectProblems(std::vector<policy::EntryProblem> (*judge)(const std::wstring&),
                    const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    // Adds the list text to a failure message, which would otherwise give only a line in this
    // shared helper.
    SCOPED_TRACE(testing::PrintToString(c.text));
    const std::vector<policy::EntryProblem> found = judge(c.text);
    // Fatal because the loop indexes both vectors by the same i; a shorter expected list would be
    // read past its end.
    ASSERT_EQ(found.size(), c.problems.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].entry, c.problems[i].first);
      EXPECT_NE(found[i].problem.find(c.problems[i].second), std::wstring::npos)
          << testing::PrintToString(found[i].problem);
    }
  }
}

// Spaces, tabs and commas all separate origins, so "not a url" gives three problems, one per word.
// A semicolon does not, so "a;b" stays one entry and gets its own hint. " , " splits into nothing,
// and is reported once with the whole text as the entry.
TEST(ListEntries, OriginListsAsThePluginMatchesThem) {
  ExpectProblems(policy::OriginListProblems,
                 {
                     {L"https://counter.bank.example", {}},
                     {L" HTTPS://Counter.Bank.Example:443/ ,\thttps://*.branch.example", {}},
                     {L"http://[::1]:8080 wss://desk.example:9000 file:///", {}},
                     {L"not a url",
                      {{L"not", L"not an origin"}, {L"a", L"not an origin"}, {L"url", L"not an origin"}}},
                     {L"a;b", {{L"a;b", L"separated by commas, not ';'"}}},
                     {L"https://counter.bank.example/app", {{L"https://counter.bank.example/app", L"has a path"}}},
                     {L"https://a.example?x=1", {{L"https://a.example?x=1", L"has a path"}}},
                     {L"https:", {{L"https:", L"not an origin"}}},
                     {L"gopher://a.example", {{L"gopher://a.example", L"scheme is none of http"}}},
                     {L"https://user@a.example", {{L"https://user@a.example", L"user information"}}},
                     {L"https://a.example:70000", {{L"https://a.example:70000", L"not a valid host or port"}}},
                     {L"https://b\u00FCro.example", {{L"https://b\u00FCro.example", L"not ASCII"}}},
                     {L" , ", {{L" , ", L"no origin in it"}}},
                 });
}

// Only the semicolon parts folders here, which lets "D:\Counter Out" keep its space. "C:Scans" and
// "\Scans" are refused because they still depend on a current folder or drive. As with origins, a
// list of bare separators counts as one problem.
TEST(ListEntries, FolderListsAsThePluginMatchesThem) {
  ExpectProblems(policy::FolderListProblems,
                 {
                     {L"C:\\Scans;D:\\Counter Out", {}},
                     {L"\\\\server\\share\\in; C:\\", {}},
                     {L"Scans\\in", {{L"Scans\\in", L"not a full path"}}},
                     {L"C:Scans", {{L"C:Scans", L"not a full path"}}},
                     {L"\\Scans", {{L"\\Scans", L"not a full path"}}},
                     {L"\\\\?\\C:\\Scans", {{L"\\\\?\\C:\\Scans", L"a device path"}}},
                     {L"\"C:\\Scans\"", {{L"\"C:\\Scans\"", L"no folder name may have"}}},
                     {L";;", {{L";;", L"no folder in it"}}},
                 });
}

TEST(ListEntries, SplitAsTheRegistryValueIsRead) {
  // Several strings flatten into one list in order, and " d " loses its surrounding spaces.
  EXPECT_EQ(policy::SplitList({L"a, b\tc", L" d "}, policy::kOriginSeparators),
            (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  // The space inside "My Scans" survives while the one after the semicolon is trimmed, and the
  // trailing semicolon adds no empty entry.
  EXPECT_EQ(policy::SplitList({L"C:\\My Scans; D:\\x;"}, policy::kFolderSeparators),
            (std::vector<std::wstring>{L"C:\\My Scans", L"D:\\x"}));
}

}  // namespace
