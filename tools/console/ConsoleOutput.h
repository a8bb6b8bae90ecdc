// Where the console's lines go: a Windows console gets them as UTF-16
// through WriteConsoleW, so that Chinese text shows whatever the console's
// code page; redirected output gets their UTF-8 bytes.
#pragma once

#include <string>

namespace console {

class ConsoleOutput {
 public:
  ConsoleOutput();

  // One line of UTF-8 text; the line break is added.
  void WriteLine(const std::string& utf8);
  // Text without a line break (the prompt).
  void Write(const std::string& utf8);
  // Text in the given console colour (FOREGROUND_* bits) when the output is
  // a console window; plain text otherwise.
  void WriteColoured(const std::string& utf8, unsigned short attributes);

  bool IsConsole() const { return toConsole_; }

 private:
  bool toConsole_ = false;
};

}  // namespace console
