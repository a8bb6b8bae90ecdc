// UTF-16 to UTF-8 for the host's own texts.
#pragma once

#include <string>

namespace host {

std::string WideToUtf8(const std::wstring& text);

}  // namespace host
