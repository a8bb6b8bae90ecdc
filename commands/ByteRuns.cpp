#include "commands/ByteRuns.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#if defined(_M_IX86) || defined(__i386__) || defined(_M_X64) || defined(__x86_64__)
#include <emmintrin.h>
#define BYTE_RUNS_SSE2 1
// The plug-in is built for processors without SSE2; these functions use it
// only once the processor said it has it.
#if defined(__GNUC__) && !defined(__SSE2__)
#define SSE2_FUNCTION __attribute__((target("sse2")))
#else
#define SSE2_FUNCTION
#endif
#endif

namespace byte_runs {
namespace {

// A line feed read after the `kept` bytes kept so far. The text kept never
// ends in a CR LF pair: runs without a line feed cannot make one, and a
// line feed after a kept carriage return takes it away with itself, which
// is the pair the repeated leftmost replacement removes next.
void TakeLineFeed(char* text, size_t* kept) {
  if (*kept > 0 && text[*kept - 1] == '\r') {
    --*kept;
  } else {
    text[(*kept)++] = '\n';
  }
}

// The rest of a CR LF removal from read on, with kept bytes already written.
size_t RemoveCrLfPairsFrom(char* text, size_t size, size_t kept, size_t read) {
  while (read < size) {
    const void* lineFeed = std::memchr(text + read, '\n', size - read);
    const size_t runEnd =
        lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - text) : size;
    if (kept != read) std::memmove(text + kept, text + read, runEnd - read);
    kept += runEnd - read;
    read = runEnd;
    if (read == size) break;
    ++read;
    TakeLineFeed(text, &kept);
  }
  return kept;
}

}  // namespace

size_t AsciiTextLengthPortable(const char* bytes, size_t most, bool* ascii) {
  size_t i = 0;
  uint32_t high = 0;
  for (; i + 4 <= most; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, 4);
    if (((word - 0x01010101u) & ~word & 0x80808080u) != 0) break;  // a zero byte
    high |= word;
  }
  for (; i < most && bytes[i] != '\0'; ++i) high |= static_cast<unsigned char>(bytes[i]);
  *ascii = (high & 0x80808080u) == 0;
  return i;
}

size_t RemoveCrLfPairsPortable(char* text, size_t size) { return RemoveCrLfPairsFrom(text, size, 0, 0); }

bool ProcessorHasSse2() {
#ifdef BYTE_RUNS_SSE2
  static const bool has = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
  return has;
#else
  return false;
#endif
}

#ifdef BYTE_RUNS_SSE2
SSE2_FUNCTION size_t AsciiTextLengthSse2(const char* bytes, size_t most, bool* ascii) {
  const __m128i zero = _mm_setzero_si128();
  __m128i high = zero;
  size_t i = 0;
  for (; i + 16 <= most; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)) != 0) break;
    high = _mm_or_si128(high, x);
  }
  bool restAscii = true;
  const size_t length = i + AsciiTextLengthPortable(bytes + i, most - i, &restAscii);
  *ascii = restAscii && _mm_movemask_epi8(high) == 0;
  return length;
}

// Sixteen bytes without a line feed are moved as they are. At a line feed
// the bytes before it are moved and the line feed taken as above; the
// next sixteen are read from just after it. A whole block is stored even
// then once the bytes removed so far are at least sixteen, since all it
// overwrites has been read; before that, only the run before the line feed.
SSE2_FUNCTION size_t RemoveCrLfPairsSse2(char* text, size_t size) {
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  size_t kept = 0;
  size_t read = 0;
  while (read + 16 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + read));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lineFeeds)));
    if (found == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + kept), x);
      kept += 16;
      read += 16;
      continue;
    }
    size_t run = 0;
    while ((found & (1u << run)) == 0) ++run;
    if (read - kept >= 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + kept), x);
    } else if (kept != read) {
      std::memmove(text + kept, text + read, run);
    }
    kept += run;
    read += run + 1;
    TakeLineFeed(text, &kept);
  }
  return RemoveCrLfPairsFrom(text, size, kept, read);
}
#else
size_t AsciiTextLengthSse2(const char* bytes, size_t most, bool* ascii) {
  return AsciiTextLengthPortable(bytes, most, ascii);
}
size_t RemoveCrLfPairsSse2(char* text, size_t size) { return RemoveCrLfPairsPortable(text, size); }
#endif

}  // namespace byte_runs

size_t AsciiTextLength(const char* bytes, size_t most, bool* ascii) {
  return byte_runs::ProcessorHasSse2() ? byte_runs::AsciiTextLengthSse2(bytes, most, ascii)
                                       : byte_runs::AsciiTextLengthPortable(bytes, most, ascii);
}

size_t RemoveCrLfPairs(char* text, size_t size) {
  return byte_runs::ProcessorHasSse2() ? byte_runs::RemoveCrLfPairsSse2(text, size)
                                       : byte_runs::RemoveCrLfPairsPortable(text, size);
}
