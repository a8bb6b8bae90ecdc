// The replacement that ReplaceAll does in one pass, done the plain way, for
// tests to compare with: replace the leftmost occurrence, search again from
// the start, until none is left. Quadratic, and it only ends when `to` is
// shorter than `from`.
#pragma once

#include <string>
#include <vector>

namespace testing_util {

inline std::wstring ReplaceLeftmostUntilNone(std::wstring text, const std::wstring& from,
                                             const std::wstring& to) {
  for (size_t at; (at = text.find(from)) != std::wstring::npos;) text.replace(at, from.size(), to);
  return text;
}

// count texts of 0 to maxLength characters drawn from alphabet, always the
// same for a seed.
template <typename Char>
std::vector<std::basic_string<Char>> RandomTexts(const std::basic_string<Char>& alphabet,
                                                 int count, unsigned maxLength, unsigned seed) {
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::vector<std::basic_string<Char>> texts;
  for (int i = 0; i < count; ++i) {
    std::basic_string<Char> text(next() % (maxLength + 1), Char());
    for (Char& c : text) c = alphabet[next() % alphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

// The text with CR, LF and tab made visible, for failure messages.
template <typename Char>
std::string Visible(const std::basic_string<Char>& text) {
  std::string visible;
  for (Char c : text) {
    if (c == '\r') visible += "\\r";
    else if (c == '\n') visible += "\\n";
    else if (c == '\t') visible += "\\t";
    else if (c >= 0x20 && c < 0x7F) visible += static_cast<char>(c);
    else visible += "?";
  }
  return visible;
}

}  // namespace testing_util
