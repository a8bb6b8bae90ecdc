// What the extension may send the relay, and in which order: an open with
// the page's origin first and once, then texts for the bridge. Pure.
#pragma once

#include <string>
#include <string_view>

namespace relay {

struct MessageFromBrowser {
  enum class Type { Open, Text };
  Type type = Type::Text;
  std::string value;  // the origin of an open, the data of a text
};

class MessagesFromBrowser {
 public:
  // Reads the next message of the extension (its JSON text). False, with
  // *error a sentence naming what was wrong, for a message that breaks the
  // rules: the relay then ends.
  bool Read(std::string_view json, MessageFromBrowser* message, std::string* error);

 private:
  bool opened_ = false;
};

}  // namespace relay
