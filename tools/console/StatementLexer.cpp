/*
 * Cuts one statement line into tokens in a single pass from left to right. Run skips blanks, looks
 * at the next character and hands over to the reader for names, numbers or strings, or takes a
 * punctuation mark itself. The readers share pos_ and result_: each starts at its token's first
 * character and, on success, leaves pos_ just past it. A failure stores a message and a column,
 * which ends the loop, so the End token is added only when the whole line was read.
 */
#include "tools/console/StatementLexer.h"

#include <cstdint>

namespace console {
namespace {

// ASCII letters only: a byte of a longer UTF-8 character starts no name, so outside a string Run
// reports it as unexpected.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c); }

// Takes both cases; -1 is outside the range of digits, so ReadHex4 can tell a bad character from
// the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character that a one-letter escape stands for; 0 when the letter is
// not one.
char CharacterOfEscape(char letter) {
  switch (letter) {
    case '"':
    case '\'':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

// The thresholds are the largest values that one, two and three bytes can carry, plus one. U+20AC
// needs three: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Surrogates are not checked for
// here; ReadUnicodeEscape keeps them out.
void AppendUtf8(uint32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Serves one line and one Run: pos_ and result_ are not reset.
class Lexer {
 public:
  explicit Lexer(const std::string& line) : line_(line) {}

  LexResult Run() {
    // A reader reports failure only through result_.error, so this test is what stops the loop
    // after one.
    while (result_.error.empty()) {
      while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
      if (pos_ == line_.size()) {
        Add(TokenKind::End, std::string(), pos_);
        break;
      }
      const char c = line_[pos_];
      if (IsNameStart(c)) {
        ReadName();
      } else if (IsDigit(c)) {
        ReadNumber();
      } else if (c == '"' || c == '\'') {
        ReadString(c);
      } else if (c == '.' || c == '(' || c == ')' || c == ',' || c == '=' || c == ';' || c == '-') {
        Add(TokenKind::Punctuation, std::string(1, c), pos_);
        ++pos_;
      } else {
        // Takes the whole UTF-8 character, so that the message does not hold a lone byte of it.
        Fail("unexpected character '" + CharacterAt(pos_) + "'", pos_);
      }
    }
    return result_;
  }

 private:
  // Columns count characters, so that text beyond ASCII does not shift them.
  size_t ColumnOf(size_t offset) const {
    // Continuation bytes (10xxxxxx) are not counted. In "é"x the x is at byte offset 4, since é
    // takes two bytes, but in column 4 rather than 5.
    size_t column = 1;
    for (size_t i = 0; i < offset && i < line_.size(); ++i)
      if ((static_cast<unsigned char>(line_[i]) & 0xC0) != 0x80) ++column;
    return column;
  }

  std::string CharacterAt(size_t offset) const {
    size_t end = offset + 1;
    while (end < line_.size() && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) ++end;
    return line_.substr(offset, end - offset);
  }

  void Add(TokenKind kind, std::string text, size_t offset) {
    result_.tokens.push_back(Token{kind, std::move(text), ColumnOf(offset)});
  }

  // The message must not be empty, since an empty error means that all is well. Callers return
  // right after it.
  void Fail(const std::string& message, size_t offset) {
    result_.error = message;
    result_.errorColumn = ColumnOf(offset);
  }

  void ReadName() {
    const size_t start = pos_;
    while (pos_ < line_.size() && IsNamePart(line_[pos_])) ++pos_;
    Add(TokenKind::Name, line_.substr(start, pos_ - start), start);
  }

  void ReadDigits() {
    while (pos_ < line_.size() && IsDigit(line_[pos_])) ++pos_;
  }

  // Reads digits, an optional fraction and an optional exponent, and keeps the text as written;
  // NumberValue in the parser converts it. A sign is taken only inside the exponent, so -12.5e-3
  // gives a minus mark and then the number 12.5e-3.
  void ReadNumber() {
    const size_t start = pos_;
    ReadDigits();
    if (pos_ < line_.size() && line_[pos_] == '.') {
      ++pos_;
      if (pos_ == line_.size() || !IsDigit(line_[pos_]))
        return Fail("a number needs digits after its decimal point", start);
      ReadDigits();
    }
    if (pos_ < line_.size() && (line_[pos_] == 'e' || line_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < line_.size() && (line_[pos_] == '+' || line_[pos_] == '-')) ++pos_;
      if (pos_ == line_.size() || !IsDigit(line_[pos_]))
        return Fail("a number needs digits after its exponent", start);
      ReadDigits();
    }
    // Without this test 12px would split into a number and a name. It fails instead, with '12p' in
    // the message.
    if (pos_ < line_.size() && IsNamePart(line_[pos_]))
      return Fail("malformed number '" + line_.substr(start, pos_ + 1 - start) + "'", start);
    Add(TokenKind::Number, line_.substr(start, pos_ - start), start);
  }

  // Four hex digits after "\u" at pos_; -1 when they are not there.
  long ReadHex4() {
    // Checked before the digits are indexed. pos_ moves only when all four are good, so a failed
    // read consumes nothing.
    if (pos_ + 4 > line_.size()) return -1;
    long value = 0;
    for (size_t i = 0; i < 4; ++i) {
      const int digit = HexDigit(line_[pos_ + i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    pos_ += 4;
    return value;
  }

  // After "\u" at pos_: one character, or a surrogate pair as one.
  bool ReadUnicodeEscape(size_t escape, std::string* value) {
    // The parameter escape is the backslash's offset, so that errors point at the start of the
    // escape and not at its digits.
    const long unit = ReadHex4();
    if (unit < 0) {
      Fail("\\u needs four hex digits", escape);
      return false;
    }
    uint32_t codePoint = static_cast<uint32_t>(unit);
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A page's string can hold a surrogate only in a pair: UTF-8 has no
      // form for half of one.
      long low = -1;
      // Only a high surrogate may be followed by a second half. At the end of the line compare
      // sees an empty rest, which does not match.
      if (unit <= 0xDBFF && line_.compare(pos_, 2, "\\u") == 0) {
        pos_ += 2;
        low = ReadHex4();
      }
      // Catches a missing second escape and bad hex digits as well, as low is -1 for both.
      if (low < 0xDC00 || low > 0xDFFF) {
        Fail("unpaired surrogate in \\u escape", escape);
        return false;
      }
      // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      codePoint = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                  (static_cast<uint32_t>(low) - 0xDC00);
    }
    AppendUtf8(codePoint, value);
    return true;
  }

  // Collects the decoded value between the quotes. Only the quote that opened the string closes
  // it, so the other kind needs no escape. Bytes beyond ASCII are copied as they are, and the
  // token's column is that of the opening quote.
  void ReadString(char quote) {
    const size_t start = pos_;
    ++pos_;
    std::string value;
    while (true) {
      if (pos_ == line_.size()) return Fail("the string has no closing quote", start);
      const char c = line_[pos_];
      if (c == quote) {
        ++pos_;
        break;
      }
      if (c != '\\') {
        value.push_back(c);
        ++pos_;
        continue;
      }
      const size_t escape = pos_;
      ++pos_;
      // A backslash as the last character leaves nothing to escape; without this test the next
      // read would run past the text.
      if (pos_ == line_.size()) return Fail("the string has no closing quote", start);
      const char letter = line_[pos_++];
      if (letter == 'u') {
        if (!ReadUnicodeEscape(escape, &value)) return;
        continue;
      }
      const char stands = CharacterOfEscape(letter);
      // pos_ is already past the letter, hence the step back by one.
      if (stands == 0) return Fail("unknown escape '\\" + CharacterAt(pos_ - 1) + "'", escape);
      value.push_back(stands);
    }
    Add(TokenKind::String, std::move(value), start);
  }

  // A reference, not a copy: the line must outlive the Lexer, as it does in SplitStatement.
  const std::string& line_;
  size_t pos_ = 0;
  LexResult result_;
};

}  // namespace

LexResult SplitStatement(const std::string& line) { return Lexer(line).Run(); }

}  // namespace console
