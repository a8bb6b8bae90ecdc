// Formatting of log lines: digits are written by hand, so that neither the C
// runtime's locale nor its wide-format quirks have a say in the bytes.
#include "scribe/LogLine.h"

#include <cwchar>

static_assert(sizeof(wchar_t) == 2, "texts are UTF-16 on Windows");

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char32_t kReplacementCharacter = 0xFFFD;

template <typename String>
void AppendDigits(String& out, unsigned value, int width) {
  typename String::value_type digits[10];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<typename String::value_type>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<size_t>(width));
}

void AppendDecimal(std::string& out, DWORD value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) {
    out.push_back(digits[--count]);
  }
}

// The characters that end a line in some reader, or that a terminal or
// editor would act on rather than show.
bool MustBeEscaped(char32_t c) {
  return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void AppendEscaped(std::string& out, char32_t c) {
  const char escape[] = {'\\',
                         'u',
                         kHexDigits[(c >> 12) & 0xF],
                         kHexDigits[(c >> 8) & 0xF],
                         kHexDigits[(c >> 4) & 0xF],
                         kHexDigits[c & 0xF]};
  out.append(escape, sizeof escape);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendText(std::string& out, const wchar_t* text) {
  for (const wchar_t* p = text; *p != 0; ++p) {
    char32_t c = static_cast<char32_t>(*p);
    if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
      c = kReplacementCharacter;
    }
    if (MustBeEscaped(c)) {
      AppendEscaped(out, c);
    } else {
      AppendUtf8(out, c);
    }
  }
}

}  // namespace

namespace scribe {

std::string FormatLogLine(const SYSTEMTIME& time, DWORD processId, DWORD threadId,
                          const wchar_t* text) {
  std::string line;
  // The stamp and ids take 46 bytes at most; most texts are ASCII.
  line.reserve(48 + wcslen(text));
  AppendDigits(line, time.wYear, 4);
  line.push_back('-');
  AppendDigits(line, time.wMonth, 2);
  line.push_back('-');
  AppendDigits(line, time.wDay, 2);
  line.push_back(' ');
  AppendDigits(line, time.wHour, 2);
  line.push_back(':');
  AppendDigits(line, time.wMinute, 2);
  line.push_back(':');
  AppendDigits(line, time.wSecond, 2);
  line.push_back('.');
  AppendDigits(line, time.wMilliseconds, 3);
  line.append(" [");
  AppendDecimal(line, processId);
  line.push_back(':');
  AppendDecimal(line, threadId);
  line.append("] ");
  AppendText(line, text);
  line.append("\r\n");
  return line;
}

std::wstring DailyFileName(const SYSTEMTIME& time) {
  std::wstring name;
  AppendDigits(name, time.wYear, 4);
  AppendDigits(name, time.wMonth, 2);
  AppendDigits(name, time.wDay, 2);
  name.append(L".log");
  return name;
}

}  // namespace scribe
