/*
 * Writes texts as given; fputs adds no line break, so callers include their own.
 */
#include "scripting/Diagnostics.h"

#include <cstdio>

void PrintDiagnostic(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}
