#include "installer/check/SiteLockValues.h"

#include <vector>

#include "policy/ListEntries.h"

namespace setup_check {
namespace {

void AddListProblems(const GivenValue& value, const std::vector<policy::EntryProblem>& problems,
                     std::wstring& message) {
  if (problems.empty()) return;
  if (!message.empty()) message += L"\r\n";
  message += std::wstring(value.name) + L"\"" + value.text + L"\" is refused:";
  const wchar_t* separator = L" ";
  for (const policy::EntryProblem& problem : problems) {
    message += separator + (L"\"" + problem.entry + L"\": ") + problem.problem;
    separator = L"; ";
  }
}

}  // namespace

std::wstring SiteLockValuesProblem(const GivenValue& origins, const GivenValue& folders,
                                   const GivenValue& askUnlisted) {
  std::wstring message;
  if (!origins.text.empty())
    AddListProblems(origins, policy::OriginListProblems(origins.text), message);
  if (!folders.text.empty())
    AddListProblems(folders, policy::FolderListProblems(folders.text), message);
  if (!askUnlisted.text.empty() && askUnlisted.text != L"0" && askUnlisted.text != L"1") {
    if (!message.empty()) message += L"\r\n";
    message += std::wstring(askUnlisted.name) + L"\"" + askUnlisted.text +
               L"\" is refused: give 1 (ask the user about unlisted sites) or 0";
  }
  return message;
}

}  // namespace setup_check
