// Whether a text goes into a JSON string as it is: printable ASCII, no
// quote, no backslash. The bridge's long answers (a 20 MiB Base64 image) and
// the relay's parts of them are such texts nearly always; they are then
// written with no serializer going through them a byte at a time. Pure.
#pragma once

#include <string_view>

namespace bridge {
namespace text {

bool IsPlainJsonText(std::string_view text);

}  // namespace text
}  // namespace bridge
