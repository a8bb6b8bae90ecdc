/*
 * Reads the extension's JSON messages and holds them to their order. MessagesFromBrowser::Read
 * runs a new MessageFields over each text, which keeps three top-level fields and skips all else,
 * and then judges the type and what it requires. A handler that returns false stops the parse, and
 * its error becomes the reason Read gives. opened_ is the only state carried from one message to
 * the next.
 */
#include "relay/MessagesFromBrowser.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace relay {
namespace {

using Json = nlohmann::json;

// `present` is set by the key and the rest by its value, which tells a missing field, one of
// another type and an empty string apart.
struct Field {
  bool present = false;
  bool isString = false;
  std::string text;
};

// The fields at the top of the message's object that the relay reads, taken
// through nlohmann's SAX interface: no tree of the document is built, so a
// message of 64 MiB costs its data once, and one nested deeply costs nothing.
class MessageFields : public nlohmann::json_sax<Json> {
 public:
  Field type, origin, data;
  std::string error;

  bool null() override { return OtherValue(); }
  bool boolean(bool) override { return OtherValue(); }
  bool number_integer(number_integer_t) override { return OtherValue(); }
  bool number_unsigned(number_unsigned_t) override { return OtherValue(); }
  bool number_float(number_float_t, const string_t&) override { return OtherValue(); }
  bool binary(binary_t&) override { return OtherValue(); }
  // Only a string directly in the message's object can fill a field: in
  // {"type":"text","x":{"data":"a"}} the inner "data" is passed over.
  bool string(string_t& value) override {
    if (depth_ == 0) return NotAnObject();
    if (depth_ == 1 && field_ != nullptr) {
      field_->isString = true;
      field_->text = std::move(value);
    }
    if (depth_ == 1) field_ = nullptr;
    return true;
  }
  // Does not go through OtherValue, since an object is the one value allowed at depth 0.
  bool start_object(std::size_t) override {
    if (depth_ == 1) field_ = nullptr;
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (!OtherValue()) return false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    field_ = name == "type" ? &type : name == "origin" ? &origin : name == "data" ? &data : nullptr;
    if (field_ == nullptr) return true;
    // Refused so that it never matters which of two values would win. Fields the relay does not
    // know may repeat.
    if (field_->present) {
      error = "the message has the field \"" + name + "\" twice";
      return false;
    }
    field_->present = true;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    error = "the message is not JSON (it breaks off at byte " + std::to_string(position) + ")";
    return false;
  }

 private:
  // A value that is no string: at the top it is no object; as a field's
  // value it leaves the field present but not a string.
  bool OtherValue() {
    if (depth_ == 0) return NotAnObject();
    if (depth_ == 1) field_ = nullptr;
    return true;
  }
  bool NotAnObject() {
    error = "the message is JSON but not an object";
    return false;
  }

  // How many objects and arrays are open: 1 means directly inside the message's object.
  int depth_ = 0;
  // The field whose value comes next; null after an unknown key or once the value has come.
  Field* field_ = nullptr;
};

// A text of the extension's, cut short enough to be named in a reason.
std::string Quoted(const std::string& text) {
  constexpr size_t kMost = 40;
  if (text.size() <= kMost) return "\"" + text + "\"";
  // text[end] is the first byte left out. If it continues a UTF-8 character, the cut moves back to
  // that character's first byte: one in bytes 39 to 41 is dropped whole, with end at 39.
  size_t end = kMost;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return "\"" + text.substr(0, end) + "...\"";
}

// Fills *error only when it returns false. `message` brings its own quotes, `name` does not.
bool StringField(const Field& field, const char* message, const char* name, std::string* error) {
  if (!field.present) {
    *error = std::string("the ") + message + " message has no \"" + name + "\"";
  } else if (!field.isString) {
    *error = std::string("the ") + message + " message's \"" + name + "\" is not a string";
  }
  return field.present && field.isString;
}

}  // namespace

bool MessagesFromBrowser::Read(std::string_view json, MessageFromBrowser* message, std::string* error) {
  MessageFields fields;
  // False both for broken JSON and for a handler that stopped the parse.
  if (!Json::sax_parse(json.begin(), json.end(), &fields)) {
    *error = fields.error.empty() ? "the message could not be read" : fields.error;
    return false;
  }
  if (!fields.type.present) {
    *error = "the message has no \"type\"";
    return false;
  }
  if (!fields.type.isString) {
    *error = "the message's \"type\" is not a string";
    return false;
  }
  if (fields.type.text == "open") {
    if (opened_) {
      *error = "a second \"open\" message (the origin is given once, first)";
      return false;
    }
    if (!StringField(fields.origin, "\"open\"", "origin", error)) return false;
    if (fields.origin.text.empty()) {
      *error = "the \"open\" message's \"origin\" is empty";
      return false;
    }
    // Set only once the origin has passed, so a refused open does not count as the first.
    opened_ = true;
    message->type = MessageFromBrowser::Type::Open;
    message->value = std::move(fields.origin.text);
    return true;
  }
  if (fields.type.text == "text") {
    if (!opened_) {
      *error = "a \"text\" message before the \"open\" message that must come first";
      return false;
    }
    // Unlike the origin, the data may be empty.
    if (!StringField(fields.data, "\"text\"", "data", error)) return false;
    message->type = MessageFromBrowser::Type::Text;
    message->value = std::move(fields.data.text);
    return true;
  }
  *error = "the message's type " + Quoted(fields.type.text) + " is none the relay knows (\"open\", \"text\")";
  return false;
}

}  // namespace relay
