// The site lock's lists as the plug-in reads them: the strings of a
// REG_MULTI_SZ split into entries, and why an entry can never match. The
// check-up and the installers judge what they are given with this code, so
// that what they let through is what the plug-in honours.
#pragma once

#include <string>
#include <vector>

namespace policy {

// Between origins: commas and blanks; between folders: semicolons.
extern const wchar_t kOriginSeparators[];
extern const wchar_t kFolderSeparators[];

// Each string cut at the separators, blanks around each entry dropped and
// empty entries left out.
std::vector<std::wstring> SplitList(const std::vector<std::wstring>& strings,
                                    const wchar_t* separators);

// An origin's text as ASCII; false when it holds anything else (an origin
// never does: a host of other letters is written in its xn-- form).
bool AsciiOrigin(const std::wstring& wide, std::string* ascii);

// Why an AllowedOrigins entry admits no page at all, in a few words; ""
// when it can admit one (OriginEntryMatches decides which).
std::wstring OriginEntryProblem(const std::wstring& entry);

// One entry of a list given as text, and why it can never match.
struct EntryProblem {
  std::wstring entry;
  std::wstring problem;
};

// The unusable entries of an AllowedOrigins or AllowedFolders text as the
// plug-in splits it; a text with no entry at all is one problem too.
std::vector<EntryProblem> OriginListProblems(const std::wstring& text);
std::vector<EntryProblem> FolderListProblems(const std::wstring& text);

}  // namespace policy
