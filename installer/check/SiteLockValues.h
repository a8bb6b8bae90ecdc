// What an installer is given for the site lock, judged by the plug-in's own
// list rules before anything is written: a refusal names the value, the
// entry and what is wrong with it.
#pragma once

#include <string>

namespace setup_check {

struct GivenValue {
  const wchar_t* name;  // as the administrator wrote it: L"SITES", L"/Sites="
  std::wstring text;    // "" when not given
};

// "" when every given value is usable, else one message for all of them:
//   SITES="https://a/app" is refused: "https://a/app" has a path: ...
// askUnlisted must be "", "0" or "1".
std::wstring SiteLockValuesProblem(const GivenValue& origins, const GivenValue& folders,
                                   const GivenValue& askUnlisted);

}  // namespace setup_check
