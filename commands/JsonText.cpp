/*
 * Escapes text for the inside of a JSON string, either wide text appended to a std::wstring or
 * UTF-8 bytes written to memory the caller provides. Both forms copy unescaped runs whole and
 * share PutEscape, so their escapes agree. The byte form takes two calls in order: JsonEscapedSize
 * gives the exact size, then PutJsonEscaped writes that many bytes, with no bounds check and no
 * terminator.
 */
#include "commands/JsonText.h"

#include <cstring>

namespace {

const char kHexDigits[] = "0123456789abcdef";

bool MustBeEscaped(wchar_t c) { return c == L'"' || c == L'\\' || c < 0x20; }

// The cast matters where char is signed: a UTF-8 byte such as 0xE4 would be negative, count as
// below 0x20 and be escaped, which would break its character.
bool MustBeEscaped(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte == '"' || byte == '\\' || byte < 0x20;
}

// The escape of a character that must be escaped, at out (six characters
// at most); the end of it.
template <typename Char>
Char* PutEscape(Char* out, Char c) {
  *out++ = '\\';
  switch (c) {
    case '"': *out++ = '"'; break;
    case '\\': *out++ = '\\'; break;
    case '\b': *out++ = 'b'; break;
    case '\f': *out++ = 'f'; break;
    case '\n': *out++ = 'n'; break;
    case '\r': *out++ = 'r'; break;
    case '\t': *out++ = 't'; break;
    // Callers pass only characters that must be escaped, so what gets here is below 0x20 and two
    // hex digits are enough: 0x1F ends in 1f.
    default:
      *out++ = 'u';
      *out++ = '0';
      *out++ = '0';
      *out++ = static_cast<Char>(kHexDigits[(c >> 4) & 0xF]);
      *out++ = static_cast<Char>(kHexDigits[c & 0xF]);
  }
  return out;
}

// Must agree with PutEscape case by case, because buffer sizes are computed from it.
size_t EscapeSize(char c) {
  switch (c) {
    case '"': case '\\': case '\b': case '\f': case '\n': case '\r': case '\t': return 2;
    default: return 6;
  }
}

}  // namespace

// Runs of characters that need no escape are appended whole.
void AppendJsonText(std::wstring& json, const wchar_t* value) {
  if (value == nullptr) return;
  const wchar_t* run = value;
  // The loop has no condition because the terminator, too, must first flush the last run.
  for (const wchar_t* c = value;; ++c) {
    if (*c != L'\0' && !MustBeEscaped(*c)) continue;
    json.append(run, static_cast<size_t>(c - run));
    if (*c == L'\0') break;
    wchar_t escape[6];
    json.append(escape, static_cast<size_t>(PutEscape(escape, *c) - escape));
    run = c + 1;
  }
}

void AppendJsonText(std::wstring& json, const std::wstring& value) {
  AppendJsonText(json, value.c_str());
}

std::wstring JsonText(const std::wstring& value) {
  std::wstring json;
  json.reserve(value.size());
  AppendJsonText(json, value);
  return json;
}

size_t JsonEscapedSize(const char* bytes, size_t size) {
  // Each byte is already counted once, so an escape adds only its excess: the three bytes a,
  // quotation mark, newline give 3 + 1 + 1 = 5.
  size_t escaped = size;
  for (size_t i = 0; i < size; ++i)
    if (MustBeEscaped(bytes[i])) escaped += EscapeSize(bytes[i]) - 1;
  return escaped;
}

char* PutJsonEscaped(char* out, const char* bytes, size_t size) {
  const char* run = bytes;
  const char* const end = bytes + size;
  for (const char* c = bytes; c < end; ++c) {
    if (!MustBeEscaped(*c)) continue;
    std::memcpy(out, run, static_cast<size_t>(c - run));
    out = PutEscape(out + (c - run), *c);
    run = c + 1;
  }
  std::memcpy(out, run, static_cast<size_t>(end - run));
  return out + (end - run);
}
