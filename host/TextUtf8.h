// UTF-16 to UTF-8 and back for the host's own texts.
#pragma once

#include <string>

namespace host {

std::string WideToUtf8(const std::wstring& text);
// Ill-formed UTF-8 comes out with U+FFFD in place of the bad bytes.
std::wstring Utf8ToWide(const std::string& utf8);

}  // namespace host
