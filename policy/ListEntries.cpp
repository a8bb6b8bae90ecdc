#include "policy/ListEntries.h"

#include "policy/Origin.h"
#include "policy/PathRules.h"

namespace policy {

const wchar_t kOriginSeparators[] = L", \t";
const wchar_t kFolderSeparators[] = L";";

std::vector<std::wstring> SplitList(const std::vector<std::wstring>& strings,
                                    const wchar_t* separators) {
  std::vector<std::wstring> items;
  for (const std::wstring& element : strings) {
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

bool AsciiOrigin(const std::wstring& wide, std::string* ascii) {
  ascii->clear();
  for (wchar_t c : wide) {
    if (c > 0x7E || c < 0x20) return false;
    ascii->push_back(static_cast<char>(c));
  }
  return true;
}

namespace {

// Why Normalise refused an entry, for a person: the decision is taken by
// OriginEntryMatches' own normalisation, this only names the likeliest cause.
std::wstring WhyNotAnOrigin(const std::string& entry) {
  if (entry.find(';') != std::string::npos) return L"origins are separated by commas, not ';'";
  const size_t colon = entry.find(':');
  if (colon == std::string::npos || colon == 0 || entry.compare(colon + 1, 2, "//") != 0)
    return L"not an origin (scheme://host or scheme://host:port, e.g. "
           L"https://counter.bank.example)";
  const std::string scheme = entry.substr(0, colon);
  if (OriginOfAddress(scheme + "://x").empty())
    return L"its scheme is none of http, https, ws, wss and ftp";
  std::string authority = entry.substr(colon + 3);
  if (!authority.empty() && authority.back() == '/') authority.pop_back();
  if (authority.find_first_of("/?#") != std::string::npos)
    return L"has a path: an origin is scheme://host or scheme://host:port alone";
  if (authority.find('@') != std::string::npos) return L"has user information";
  return L"not a valid host or port";
}

std::vector<EntryProblem> ListProblems(const std::wstring& text, const wchar_t* separators,
                                       const wchar_t* emptyProblem,
                                       std::wstring (*problemOf)(const std::wstring&)) {
  std::vector<EntryProblem> problems;
  const std::vector<std::wstring> entries = SplitList({text}, separators);
  if (entries.empty()) problems.push_back({text, emptyProblem});
  for (const std::wstring& entry : entries) {
    std::wstring problem = problemOf(entry);
    if (!problem.empty()) problems.push_back({entry, problem});
  }
  return problems;
}

}  // namespace

std::wstring OriginEntryProblem(const std::wstring& entry) {
  std::string ascii;
  if (!AsciiOrigin(entry, &ascii)) return L"not ASCII (write the host in its xn-- form)";
  if (IsUsableOriginEntry(ascii)) return std::wstring();
  return WhyNotAnOrigin(ascii);
}

std::vector<EntryProblem> OriginListProblems(const std::wstring& text) {
  return ListProblems(text, kOriginSeparators, L"no origin in it", OriginEntryProblem);
}

std::vector<EntryProblem> FolderListProblems(const std::wstring& text) {
  return ListProblems(text, kFolderSeparators, L"no folder in it", FolderEntryProblem);
}

}  // namespace policy
