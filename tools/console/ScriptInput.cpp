#include "tools/console/ScriptInput.h"

#include <windows.h>

#include "host/TextUtf8.h"

namespace console {
namespace {

void StripCarriageReturn(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

}  // namespace

bool ScriptInput::OpenFile(const std::wstring& path, std::string* error) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open the script " + host::WideToUtf8(path) + " (Windows error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    StripCarriageReturn(&line);
    fileLines_.push_back(line);
    start = end + 1;
  }
  fromFile_ = true;
  interactive_ = false;
  return true;
}

void ScriptInput::OpenStandardInput() {
  DWORD mode = 0;
  fromFile_ = false;
  interactive_ = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool ScriptInput::NextLine(std::string* line) {
  if (fromFile_) {
    if (nextFileLine_ == fileLines_.size()) return false;
    *line = fileLines_[nextFileLine_++];
    return true;
  }
  return interactive_ ? ReadConsoleLine(line) : ReadPipedLine(line);
}

bool ScriptInput::ReadConsoleLine(std::string* line) {
  std::wstring typed;
  wchar_t buffer[512];
  while (true) {
    DWORD read = 0;
    if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), buffer, 512, &read, nullptr) || read == 0)
      break;
    typed.append(buffer, read);
    if (typed.back() == L'\n') break;
  }
  // Ctrl+Z at the start of a line ends the input, as in other console programs.
  if (typed.empty() || typed[0] == L'\x1A') return false;
  while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r')) typed.pop_back();
  *line = host::WideToUtf8(typed);
  return true;
}

bool ScriptInput::ReadPipedLine(std::string* line) {
  while (true) {
    if (!startSeen_ &&
        (pending_.size() >= 3 || pending_.find('\n') != std::string::npos || inputEnded_)) {
      if (pending_.compare(0, 3, "\xEF\xBB\xBF") == 0) pending_.erase(0, 3);
      startSeen_ = true;
    }
    const size_t end = pending_.find('\n');
    if (startSeen_ && end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      StripCarriageReturn(line);
      return true;
    }
    if (inputEnded_) {
      if (pending_.empty()) return false;
      line->swap(pending_);  // the last line had no line break
      pending_.clear();
      StripCarriageReturn(line);
      return true;
    }
    char buffer[4096];
    DWORD read = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) ||
        read == 0) {
      inputEnded_ = true;
    } else {
      pending_.append(buffer, read);
    }
  }
}

}  // namespace console
