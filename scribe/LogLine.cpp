// Formatting of log lines: digits are written by hand, so that neither the C
// runtime's locale nor its wide-format quirks have a say in the bytes.
#include "scribe/LogLine.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "util/WideTextLength.h"

static_assert(sizeof(wchar_t) == 2, "texts are UTF-16 on Windows");

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr size_t kStampLength = 23;  // YYYY-MM-DD HH:MM:SS.mmm
// " [" pid ":" tid "] " with ids of up to ten digits each, and CR LF.
constexpr size_t kMostDecoration = 2 + 10 + 1 + 10 + 2 + 2;
// A UTF-16 unit gives at most three bytes (a pair gives four), but for an
// escape, which gives six.
constexpr size_t kMostBytesPerCharacter = 3;
constexpr size_t kEscapeLength = 6;

template <typename Char>
Char* PutDigits(Char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<Char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

char* PutDecimal(char* out, DWORD value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The characters that end a line in some reader, or that a terminal or
// editor would act on rather than show.
bool MustBeEscaped(char32_t c) {
  return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
}

char* PutEscaped(char* out, char32_t c) {
  out[0] = '\\';
  out[1] = 'u';
  out[2] = kHexDigits[(c >> 12) & 0xF];
  out[3] = kHexDigits[(c >> 8) & 0xF];
  out[4] = kHexDigits[(c >> 4) & 0xF];
  out[5] = kHexDigits[c & 0xF];
  return out + kEscapeLength;
}

char* PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Eight units at once that are all printable ASCII (U+0020-U+007E), the
// bulk of most lines, written as their eight bytes. Each 16-bit lane is
// below 0x80, at least 0x20 (adding 0x60 sets its bit 7) and not 0x7F
// (adding 1 leaves bit 7 clear).
bool PutEightPrintableAscii(const wchar_t* p, char* out) {
  uint32_t w[4];
  std::memcpy(w, p, sizeof w);
  constexpr uint32_t kHigh = 0x00800080u;
  if (((w[0] | w[1] | w[2] | w[3]) & 0xFF80FF80u) != 0) return false;
  if (((w[0] + 0x00600060u) & (w[1] + 0x00600060u) & (w[2] + 0x00600060u) &
       (w[3] + 0x00600060u) & kHigh) != kHigh)
    return false;
  if ((((w[0] + 0x00010001u) | (w[1] + 0x00010001u) | (w[2] + 0x00010001u) |
        (w[3] + 0x00010001u)) & kHigh) != 0)
    return false;
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = static_cast<char>(w[i]);
    out[2 * i + 1] = static_cast<char>(w[i] >> 16);
  }
  return true;
}


}  // namespace

namespace scribe {

char* LogLine::Room(size_t used, size_t more) {
  if (capacity_ - used < more) {
    const size_t capacity = used + more + used / 2;
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (used > 0) std::memcpy(bytes.get(), bytes_.get(), used);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }
  return bytes_.get() + used;
}

void LogLine::Format(DWORD processId, DWORD threadId, const wchar_t* text) {
  const size_t units = WideTextLength(text);
  // Three bytes a unit, which only an escape exceeds: room for more is made
  // as escapes come.
  char* out = Room(0, kStampLength + kMostDecoration + kMostBytesPerCharacter * units);
  std::memset(out, '0', kStampLength);
  out += kStampLength;
  *out++ = ' ';
  *out++ = '[';
  out = PutDecimal(out, processId);
  *out++ = ':';
  out = PutDecimal(out, threadId);
  *out++ = ']';
  *out++ = ' ';
  const wchar_t* p = text;
  const wchar_t* const end = text + units;
  while (p < end) {
    while (end - p >= 8 && PutEightPrintableAscii(p, out)) {
      out += 8;
      p += 8;
    }
    if (p == end) break;
    char32_t c = static_cast<char32_t>(*p);
    if (IsHighSurrogate(*p) && p + 1 < end && IsLowSurrogate(p[1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
      c = kReplacementCharacter;
    }
    ++p;
    if (MustBeEscaped(c)) {
      // Six bytes where three were planned for the unit.
      const size_t used = static_cast<size_t>(out - bytes_.get());
      out = Room(used, kEscapeLength + kMostBytesPerCharacter * static_cast<size_t>(end - p) + 2);
      out = PutEscaped(out, c);
    } else {
      out = PutUtf8(out, c);
    }
  }
  *out++ = '\r';
  *out++ = '\n';
  size_ = static_cast<size_t>(out - bytes_.get());
}

void LogLine::Stamp(const SYSTEMTIME& time) {
  char* out = bytes_.get();
  out = PutDigits(out, time.wYear, 4);
  *out++ = '-';
  out = PutDigits(out, time.wMonth, 2);
  *out++ = '-';
  out = PutDigits(out, time.wDay, 2);
  *out++ = ' ';
  out = PutDigits(out, time.wHour, 2);
  *out++ = ':';
  out = PutDigits(out, time.wMinute, 2);
  *out++ = ':';
  out = PutDigits(out, time.wSecond, 2);
  *out++ = '.';
  PutDigits(out, time.wMilliseconds, 3);
}

void LogLine::Trim() {
  if (capacity_ <= kBytesKept) return;
  bytes_.reset();
  capacity_ = 0;
  size_ = 0;
}

std::wstring DailyFileName(const SYSTEMTIME& time) {
  wchar_t name[8];
  PutDigits(name + 6, time.wDay, 2);
  PutDigits(name + 4, time.wMonth, 2);
  PutDigits(name, time.wYear, 4);
  return std::wstring(name, 8) + L".log";
}

}  // namespace scribe
