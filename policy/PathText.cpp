#include "policy/PathText.h"

#include <cwctype>

namespace policy {

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsUncPath(const std::wstring& path) {
  return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

size_t RootLength(const std::wstring& full) {
  if (!IsUncPath(full)) return full.size() >= 3 ? 3 : full.size();
  size_t at = 2;
  for (int part = 0; part < 2 && at < full.size(); ++part) {
    while (at < full.size() && !IsPathSeparator(full[at])) ++at;
    if (at < full.size()) ++at;
  }
  return at;
}

std::wstring UpperPath(std::wstring path) {
  for (wchar_t& c : path) c = static_cast<wchar_t>(std::towupper(c));
  return path;
}

}  // namespace policy
