// Base64, the standard alphabet with '+' and '/', padded with '=' (what a
// browser's atob reads): how a binary message of the bridge travels in the
// browser's JSON messages. Pure.
#pragma once

#include <string>
#include <string_view>

namespace relay {

// Appends the Base64 text of `bytes` to *out: whole groups of four
// characters, padded with '=' where `bytes` is not a multiple of three long.
void AppendBase64(std::string_view bytes, std::string* out);

}  // namespace relay
