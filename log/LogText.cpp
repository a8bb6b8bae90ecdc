#include "log/LogText.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// msvcrt's wide printf family reads %s as a wide text, as the formats of
// the plug-in mean it; a null text is printed as "(null)".
std::wstring FormatTextV(const wchar_t* format, va_list args) {
  if (format == nullptr) return std::wstring();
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

}  // namespace

std::wstring FormatText(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatTextV(format, args);
  va_end(args);
  return text;
}

std::wstring GetShortMethodName(std::wstring qualifiedName) {
  const size_t colon = qualifiedName.find(L"::");
  if (colon == std::wstring::npos) return qualifiedName;
  return qualifiedName.substr(colon + 2);
}

std::wstring MakeLogLine(const std::wstring& methodName, const std::wstring& message) {
  return FormatText(L"%s\uFF1A%s", methodName.c_str(), message.c_str());
}
