#include "tools/console/ConsoleOutput.h"

#include <windows.h>

#include <cstdio>

#include "host/TextUtf8.h"

namespace console {

ConsoleOutput::ConsoleOutput() {
  DWORD mode = 0;
  toConsole_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void ConsoleOutput::Write(const std::string& utf8) {
  // The plug-in prints its diagnostics through the C runtime's stdout; going
  // through the same stream keeps its lines and ours in order.
  std::fflush(stdout);
  if (toConsole_) {
    const std::wstring wide = host::Utf8ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void ConsoleOutput::WriteColoured(const std::string& utf8, unsigned short attributes) {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO before;
  if (!toConsole_ || !GetConsoleScreenBufferInfo(console, &before)) {
    Write(utf8);
    return;
  }
  // The background stays the console's own.
  const WORD background = before.wAttributes & 0xF0;
  SetConsoleTextAttribute(console, static_cast<WORD>(background | (attributes & 0x0F)));
  Write(utf8);
  SetConsoleTextAttribute(console, before.wAttributes);
}

void ConsoleOutput::WriteLine(const std::string& utf8) { Write(utf8 + "\n"); }

}  // namespace console
