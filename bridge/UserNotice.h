// What the bridge tells whoever started it: a line on its standard output
// when it has one (a console, a test), else a message box.
#pragma once

#include <string>

namespace bridge {

void Tell(const std::string& text, bool problem);
// Only to the standard output, when there is one; false when there is none.
bool Say(const std::string& text);

}  // namespace bridge
