#include "simulator/TextDelivery.h"

#include <algorithm>

void DeliverText(wchar_t* buffer, int capacity, const std::wstring& text, bool unterminated) {
  if (buffer == nullptr || capacity <= 0) {
    return;
  }
  if (unterminated) {
    std::fill(buffer, buffer + capacity, L'X');
    return;
  }
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(buffer, length);
  buffer[length] = 0;
}
