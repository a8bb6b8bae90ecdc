// Reads one page statement, written as a page's script writes it, into a
// Statement. The plug-in object is called `plugin`; a statement may end in
// one semicolon.
//
// Argument values: strings (see StatementLexer.h), numbers (a whole number
// written without fraction or exponent that fits 32 bits is an Int32, any
// other number a Double; a minus sign may stand before it), true, false,
// null and undefined.
#pragma once

#include <cstddef>
#include <string>

#include "tools/console/Statement.h"

namespace console {

struct ParseResult {
  bool ok = false;
  Statement statement;
  std::string error;  // what is wrong, when not ok
  size_t column = 0;  // where, 1-based in characters
};

ParseResult ParseStatement(const std::string& line);

}  // namespace console
