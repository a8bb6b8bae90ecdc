#include "host/ExceptionNames.h"

#include <cstdio>

namespace host {
namespace {

struct Named {
  uint32_t code;
  const char* name;
};

const Named kNames[] = {
    {0xC0000005u, "access violation"},
    {0xC0000006u, "in-page error (the file mapped in could not be read)"},
    {0xC000001Du, "illegal instruction"},
    {0xC0000025u, "non-continuable exception"},
    {0xC000008Cu, "array bounds exceeded"},
    {0xC000008Eu, "floating-point division by zero"},
    {0xC0000094u, "integer division by zero"},
    {0xC0000095u, "integer overflow"},
    {0xC0000096u, "privileged instruction"},
    {0xC00000FDu, "stack overflow"},
    {0xC0000135u, "a DLL was not found"},
    {0xC0000139u, "an entry point was not found"},
    {0xC0000142u, "a DLL failed to initialise"},
    {0xC0000374u, "heap corruption"},
    {0xC0000409u, "stack buffer overrun"},
    {0xC0000417u, "invalid parameter to the C runtime"},
    {0x80000003u, "breakpoint"},
    {0x80000004u, "single step"},
    // Wine calls this stub for an imported function that the DLL lacks.
    {0x80000100u, "call of an unimplemented function (an import the DLL lacks)"},
    {0xE06D7363u, "C++ exception not caught (Visual C++)"},
    {0x20474343u, "C++ exception not caught (GCC)"},
};

}  // namespace

std::string HexCode(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::string ExceptionName(uint32_t code) {
  for (const Named& named : kNames)
    if (named.code == code) return named.name;
  return std::string();
}

std::string ExceptionText(uint32_t code) {
  const std::string name = ExceptionName(code);
  return name.empty() ? HexCode(code) : HexCode(code) + " (" + name + ")";
}

bool IsExceptionCode(uint32_t exitCode) {
  return (exitCode & 0xF0000000u) == 0xC0000000u || !ExceptionName(exitCode).empty();
}

}  // namespace host
