// Passes over a large text from the SDK (a Base64 image of many MiB): where
// it ends, whether it is ASCII, and its CR LF line breaks taken out. Sixteen
// bytes a step where the processor has SSE2, which is checked when the
// plug-in runs, since the browser that loads it may run on any PC.
#pragma once

#include <cstddef>

// The number of bytes before the first zero byte among the first `most`,
// and whether all of those are below 0x80.
size_t AsciiTextLength(const char* bytes, size_t most, bool* ascii);

// The CR LF pairs removed in place from the first size bytes of text, with
// the result of ReplaceAll(text, "\r\n", "") on the same characters as wide
// text ("\r\r\n\n" leaves nothing); the size left. About one copy of the
// text.
size_t RemoveCrLfPairs(char* text, size_t size);

// Each pass with one kind of code alone, for tests: the functions above
// choose SSE2 where the processor has it.
namespace byte_runs {
size_t AsciiTextLengthPortable(const char* bytes, size_t most, bool* ascii);
size_t RemoveCrLfPairsPortable(char* text, size_t size);
bool ProcessorHasSse2();
// Only where ProcessorHasSse2().
size_t AsciiTextLengthSse2(const char* bytes, size_t most, bool* ascii);
size_t RemoveCrLfPairsSse2(char* text, size_t size);
}  // namespace byte_runs
