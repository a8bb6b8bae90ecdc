// Formatting of log lines: digits are written by hand, so that neither the C
// runtime's locale nor its wide-format quirks have a say in the bytes.
#include "scribe/LogLine.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

static_assert(sizeof(wchar_t) == 2, "texts are UTF-16 on Windows");

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr size_t kStampLength = 23;  // YYYY-MM-DD HH:MM:SS.mmm
// " [" pid ":" tid "] " with ids of up to ten digits each, and CR LF.
constexpr size_t kMostDecoration = 2 + 10 + 1 + 10 + 2 + 2;
// A UTF-16 unit gives at most six bytes (an escape); a pair gives four.
constexpr size_t kMostBytesPerUnit = 6;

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
  return out + 6;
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

// Four units at once that are all printable ASCII (U+0020-U+007E), the bulk
// of most lines: each lane is below 0x80, at least 0x20 and not 0x7F.
bool FourPrintableAscii(const wchar_t* p) {
  uint64_t lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  constexpr uint64_t kHigh = 0x0080008000800080ull;
  return (lanes & 0xFF80FF80FF80FF80ull) == 0 &&
         ((lanes + 0x0060006000600060ull) & kHigh) == kHigh &&
         ((lanes + 0x0001000100010001ull) & kHigh) == 0;
}

char* PutText(char* out, const wchar_t* p, const wchar_t* end) {
  while (p < end) {
    while (end - p >= 4 && FourPrintableAscii(p)) {
      out[0] = static_cast<char>(p[0]);
      out[1] = static_cast<char>(p[1]);
      out[2] = static_cast<char>(p[2]);
      out[3] = static_cast<char>(p[3]);
      out += 4;
      p += 4;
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
    out = MustBeEscaped(c) ? PutEscaped(out, c) : PutUtf8(out, c);
  }
  return out;
}

}  // namespace

namespace scribe {

LogLine::LogLine(DWORD processId, DWORD threadId, const wchar_t* text) : size_(0) {
  const size_t units = wcslen(text);
  // Room for the worst case; the pages of a large line that it leaves
  // unused are never touched.
  bytes_.reset(new char[kStampLength + kMostDecoration + kMostBytesPerUnit * units]);
  char* out = bytes_.get();
  std::memset(out, '0', kStampLength);
  out += kStampLength;
  *out++ = ' ';
  *out++ = '[';
  out = PutDecimal(out, processId);
  *out++ = ':';
  out = PutDecimal(out, threadId);
  *out++ = ']';
  *out++ = ' ';
  out = PutText(out, text, text + units);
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

std::wstring DailyFileName(const SYSTEMTIME& time) {
  wchar_t name[8];
  PutDigits(name + 6, time.wDay, 2);
  PutDigits(name + 4, time.wMonth, 2);
  PutDigits(name, time.wYear, 4);
  return std::wstring(name, 8) + L".log";
}

}  // namespace scribe
