// UTF-8 and UTF-16 conversions for the host's own texts.
#pragma once

#include <string>

namespace host {

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

}  // namespace host
