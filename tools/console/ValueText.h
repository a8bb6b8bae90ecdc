// Script values as the console prints them, typed as a page sees them:
// numbers as a script prints them (17, 2.5, 1e+21, NaN), strings in double
// quotes, true, false, null, undefined and object.
#pragma once

#include <string>

#include "tools/console/ScriptValue.h"

namespace console {

std::string FormatValue(const ScriptValue& value);

// A double as a script's String(n) writes it: the shortest digits that read
// back as the same number, in fixed notation from 1e-7 up to 1e21.
std::string FormatNumber(double value);

// UTF-8 bytes in double quotes, with \" \\ \n \r \t, other control
// characters as \uXXXX, and every byte that is not part of well-formed UTF-8
// as \xNN (a face path in the ANSI code page shows up so).
std::string QuoteString(const std::string& utf8);

}  // namespace console
