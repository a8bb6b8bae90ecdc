#include "bridge/text/PlainJsonText.h"

#include <algorithm>
#include <cstddef>
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace bridge {
namespace text {
namespace {

bool NeedsEscaping(unsigned char c) { return c < 0x20 || c > 0x7E || c == '"' || c == '\\'; }

}  // namespace

// Sixteen bytes at a time where the processor has SSE2 (every one that runs
// a current browser), without a branch per byte: a byte at a time was most
// of the bridge's own time for a 20 MiB text.
bool IsPlainJsonText(std::string_view text) {
  const char* bytes = text.data();
  const size_t size = text.size();
  size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
  constexpr size_t kBlock = 4096;
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i tilde = _mm_set1_epi8(0x7E);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const size_t whole = size - size % 16;
  while (i < whole) {
    const size_t end = std::min(whole, i + kBlock);
    __m128i special = _mm_setzero_si128();
    for (; i < end; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      // Signed bytes: 0x80 and above are below 0x20 too.
      special = _mm_or_si128(special, _mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpgt_epi8(x, tilde)));
      special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)));
    }
    if (_mm_movemask_epi8(special) != 0) return false;
  }
#endif
  for (; i < size; ++i) {
    if (NeedsEscaping(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace text
}  // namespace bridge
