// Splits one page statement into tokens: names, string and number literals
// and the punctuation . ( ) , = ;
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace console {

enum class TokenKind { Name, String, Number, Punctuation, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // a name, a punctuation mark, a number as written, a string's value (UTF-8)
  size_t column = 0;  // 1-based, in characters of the line
};

struct LexResult {
  std::vector<Token> tokens;  // ends with an End token when the line was read whole
  std::string error;          // empty when the line was read whole
  size_t errorColumn = 0;
};

// Strings take "..." or '...' with the escapes \" \' \\ \/ \b \f \n \r \t
// and \uXXXX (a surrogate pair makes one character); numbers are decimal,
// with an optional fraction and exponent. A minus sign is punctuation.
LexResult SplitStatement(const std::string& line);

}  // namespace console
