// The exception codes a crashed process ends with, as a field engineer
// reads them: "0xC0000005" and "access violation".
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "0xC0000005".
std::string HexCode(uint32_t code);

// "access violation"; "" for a code not known here.
std::string ExceptionName(uint32_t code);

// "0xC0000005 (access violation)", or the code alone.
std::string ExceptionText(uint32_t code);

// Whether a process's exit code is an exception's code rather than one
// the program chose: an NTSTATUS of error severity, or a code known here.
bool IsExceptionCode(uint32_t exitCode);

}  // namespace host
