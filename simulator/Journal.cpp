#include "simulator/Journal.h"

#include <climits>
#include <cstdint>

JournalArguments& JournalArguments::Int(int value) {
  Separate();
  text_ += std::to_wstring(value);
  return *this;
}

JournalArguments& JournalArguments::Window(HWND window) {
  static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
  // A window handle has 32 significant bits, also in a 64-bit process.
  const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
  wchar_t hex[] = L"0x00000000";
  for (int i = 0; i < 8; ++i) {
    hex[9 - i] = kHexDigits[(value >> (4 * i)) & 0xF];
  }
  Separate();
  text_ += hex;
  return *this;
}

JournalArguments& JournalArguments::Text(const wchar_t* text) {
  Separate();
  if (text == nullptr) {
    text_ += L"null";
  } else {
    text_ += L'"';
    text_ += text;
    text_ += L'"';
  }
  return *this;
}

JournalArguments& JournalArguments::OutInt(const int* value) {
  Separate();
  if (value == nullptr) {
    text_ += L"null";
  } else {
    text_ += L'&';
    text_ += std::to_wstring(*value);
  }
  return *this;
}

JournalArguments& JournalArguments::Buffer(const void* buffer) {
  Separate();
  text_ += buffer == nullptr ? L"null" : L"buffer";
  return *this;
}

void JournalArguments::Separate() {
  if (!text_.empty()) {
    text_ += L", ";
  }
}

void Journal::Append(const char* operation, const JournalArguments& arguments) {
  if (!lines_.empty()) {
    lines_ += L'\n';
  }
  for (const char* c = operation; *c != 0; ++c) {
    lines_ += static_cast<wchar_t>(*c);  // operation names are ASCII
  }
  lines_ += L'(';
  lines_ += arguments.Written();
  lines_ += L')';
}

int Journal::Read(wchar_t* text, int capacity) const {
  if (lines_.size() >= static_cast<std::size_t>(INT_MAX)) {
    return INT_MAX;  // cannot be told, nor copied through an int capacity
  }
  const int length = static_cast<int>(lines_.size());
  if (text != nullptr && capacity > length) {
    lines_.copy(text, lines_.size());
    text[length] = 0;
  }
  return length;
}
