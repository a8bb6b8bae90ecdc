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
  std::wstring call;
  for (const char* c = operation; *c != 0; ++c) {
    call += static_cast<wchar_t>(*c);  // operation names are ASCII
  }
  call += L'(';
  call += arguments.Written();
  call += L')';
  characters_ += call.size();
  calls_.push_back(std::move(call));
  while (calls_.size() > 1 && characters_ > kMaxCharacters) {
    characters_ -= calls_.front().size();
    calls_.pop_front();
  }
}

int Journal::Read(wchar_t* text, int capacity) const {
  const std::size_t total = characters_ + (calls_.empty() ? 0 : calls_.size() - 1);
  if (total >= static_cast<std::size_t>(INT_MAX)) {
    return INT_MAX;  // cannot be told, nor copied through an int capacity
  }
  const int length = static_cast<int>(total);
  if (text != nullptr && capacity > length) {
    wchar_t* at = text;
    for (const std::wstring& call : calls_) {
      if (at != text) *at++ = L'\n';
      at += call.copy(at, call.size());
    }
    *at = 0;
  }
  return length;
}
