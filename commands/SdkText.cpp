/*
 * Copies text out of a fixed buffer, stopping at the terminator or at capacity, whichever comes
 * first; a null buffer gives an empty text.
 */
#include "commands/SdkText.h"

std::wstring SdkText(const wchar_t* buffer, size_t capacity) {
  if (buffer == nullptr) return std::wstring();
  size_t length = 0;
  while (length < capacity && buffer[length] != L'\0') ++length;
  return std::wstring(buffer, length);
}
