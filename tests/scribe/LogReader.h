// Reading back what CScribe wrote: every log file of a folder, checked line
// by line against the log's format, and small helpers for the tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/util/TempFolder.h"

namespace scribe_test {

struct LogRecord {
  std::wstring fileName;  // YYYYMMDD.log
  std::string stamp;      // YYYY-MM-DD HH:MM:SS.mmm
  DWORD processId = 0;
  DWORD threadId = 0;
  std::string text;  // as written, UTF-8
};

// The lines of every *.log file in folder, by file name and then in file
// order. Fails unless each file has no byte-order mark and is made of whole
// lines "stamp [pid:tid] text" CR LF whose stamps are real times of the
// date that the file is named for.
::testing::AssertionResult ReadLog(const std::wstring& folder, std::vector<LogRecord>* records);

// The texts of records, in order.
std::vector<std::string> Texts(const std::vector<LogRecord>& records);

// The local time now, formatted as the stamps of the log are.
std::string LocalStamp();

// text in UTF-8, converted by Windows.
std::string Utf8(const std::wstring& text);

// path in the active ANSI code page, as CScribe takes it; fails the test
// when the code page has no equivalent for one of its characters.
std::string AnsiPath(const std::wstring& path);

using testing_util::ReadBytes;

}  // namespace scribe_test
