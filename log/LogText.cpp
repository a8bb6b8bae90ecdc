#include "log/LogText.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "util/WideTextLength.h"

namespace {

// msvcrt's wide printf family reads %s as a wide text, as the formats of
// the plug-in mean it; a null text is printed as "(null)".
std::wstring FormatWithRuntime(const wchar_t* format, va_list args) {
  va_list counting;
  va_copy(counting, args);
  const int length = _vscwprintf(format, counting);
  va_end(counting);
  if (length <= 0) return std::wstring();
  const size_t capacity = static_cast<size_t>(length) + 2;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[capacity]());
  const int written = _vsnwprintf(buffer.get(), static_cast<size_t>(length) + 1, format, args);
  if (written <= 0) return std::wstring();
  return std::wstring(buffer.get());
}

const wchar_t kNullText[] = L"(null)";


// The plug-in's own formats hold nothing but %s (a wide text), %d (an
// int), %u (an unsigned int) and %%. Those are formatted here in one pass
// that writes the text once, into a string of its exact length: the runtime
// would measure it, fill a buffer with zeros, format into it and copy it
// out, four times the work for a page text of some megabytes. false, with
// nothing done, for a format with anything else, which the runtime formats.
class SimpleFormat {
 public:
  bool Format(const wchar_t* format, va_list args, std::wstring* text) {
    for (const wchar_t* p = format; *p != L'\0';) {
      const wchar_t* run = p;
      while (*p != L'\0' && *p != L'%') ++p;
      if (p > run && !Add(run, static_cast<size_t>(p - run))) return false;
      if (*p == L'\0') break;
      switch (p[1]) {
        case L's': {
          const wchar_t* value = va_arg(args, const wchar_t*);
          if (value == nullptr) value = kNullText;
          if (!Add(value, WideTextLength(value))) return false;
          break;
        }
        case L'd': {
          const int value = va_arg(args, int);
          const unsigned magnitude =
              value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
          if (!AddNumber(magnitude, value < 0)) return false;
          break;
        }
        case L'u':
          if (!AddNumber(va_arg(args, unsigned), false)) return false;
          break;
        case L'%':
          if (!Add(p + 1, 1)) return false;
          break;
        default:
          return false;
      }
      p += 2;
    }
    // The runtime's count is an int: a longer text is an error there.
    if (length_ >= static_cast<size_t>(INT_MAX)) {
      text->clear();
      return true;
    }
    // Never smaller: the memory that the text has is kept for the next.
    if (text->capacity() < length_) text->reserve(length_);
    for (int i = 0; i < count_; ++i) text->append(pieces_[i].text, pieces_[i].length);
    return true;
  }

 private:
  struct Piece {
    const wchar_t* text;
    size_t length;
  };
  static constexpr int kMostPieces = 32;
  static constexpr int kMostNumbers = 12;

  bool Add(const wchar_t* text, size_t length) {
    if (count_ == kMostPieces) return false;
    pieces_[count_++] = {text, length};
    length_ += length;
    return true;
  }

  bool AddNumber(unsigned magnitude, bool negative) {
    if (numbers_ == kMostNumbers) return false;
    wchar_t* const end = digits_[numbers_++] + 11;
    wchar_t* start = end;
    do {
      *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--start = L'-';
    return Add(start, static_cast<size_t>(end - start));
  }

  Piece pieces_[kMostPieces];
  int count_ = 0;
  size_t length_ = 0;
  wchar_t digits_[kMostNumbers][11];
  int numbers_ = 0;
};

void FormatTextV(std::wstring* text, const wchar_t* format, va_list args) {
  text->clear();
  if (format == nullptr) return;
  va_list simple;
  va_copy(simple, args);
  const bool formatted = SimpleFormat().Format(format, simple, text);
  va_end(simple);
  if (!formatted) *text = FormatWithRuntime(format, args);
}

}  // namespace

std::wstring FormatText(const wchar_t* format, ...) {
  std::wstring text;
  va_list args;
  va_start(args, format);
  FormatTextV(&text, format, args);
  va_end(args);
  return text;
}

void FormatTextInto(std::wstring* text, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatTextV(text, format, args);
  va_end(args);
}

std::wstring GetShortMethodName(std::wstring qualifiedName) {
  const size_t colon = qualifiedName.find(L"::");
  if (colon == std::wstring::npos) return qualifiedName;
  return qualifiedName.substr(colon + 2);
}

void MakeLogLine(const std::wstring& methodName, const std::wstring& message, std::wstring* line) {
  // As "%s：%s" formats them: each text up to its first zero.
  const size_t nameLength = WideTextLength(methodName.c_str());
  const size_t messageLength = WideTextLength(message.c_str());
  const size_t length = nameLength + 1 + messageLength;
  line->clear();
  if (line->capacity() < length) line->reserve(length);
  line->append(methodName.c_str(), nameLength);
  *line += L'\uFF1A';
  line->append(message.c_str(), messageLength);
}

std::wstring MakeLogLine(const std::wstring& methodName, const std::wstring& message) {
  std::wstring line;
  MakeLogLine(methodName, message, &line);
  return line;
}
