#include "bridge/UserNotice.h"

#include <windows.h>

#include "host/TextUtf8.h"

namespace bridge {

bool Say(const std::string& text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN) return false;
  const std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return true;
}

void Tell(const std::string& text, bool problem) {
  if (Say(text)) return;
  MessageBoxW(nullptr, host::Utf8ToWide(text).c_str(), L"npVistrel bridge",
              MB_OK | (problem ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace bridge
