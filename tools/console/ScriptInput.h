// The lines a session runs: those of a script file, or those typed at the
// prompt or piped in on standard input. Texts are UTF-8: a file's bytes as
// they are (a byte-order mark at its start is dropped), a Windows console's
// keys read as UTF-16 and converted.
#pragma once

#include <string>
#include <vector>

namespace console {

class ScriptInput {
 public:
  // A script file's lines; false when it cannot be read.
  bool OpenFile(const std::wstring& path, std::string* error);
  // Standard input, line by line as it comes.
  void OpenStandardInput();

  // Whether lines are typed at a console, so that the console prompts for
  // them (and need not echo them: the console shows what was typed).
  bool IsInteractive() const { return interactive_; }

  // The next line without its line break; false at the end of the input.
  bool NextLine(std::string* line);

 private:
  bool ReadConsoleLine(std::string* line);
  bool ReadPipedLine(std::string* line);

  bool fromFile_ = false;
  bool interactive_ = false;
  std::vector<std::string> fileLines_;
  size_t nextFileLine_ = 0;
  std::string pending_;  // bytes read from a pipe beyond the last line
  bool inputEnded_ = false;
  bool startSeen_ = false;  // a byte-order mark at the input's start was looked for
};

}  // namespace console
