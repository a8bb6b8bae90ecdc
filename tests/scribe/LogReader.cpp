/*
 * Reads the log files of a folder back into records and stops at the first departure from the line
 * format. ReadLog lists and sorts the files, checks the start and end of each one's content, then
 * cuts it at CR LF and hands each line to ParseLine, which fills one record or returns the reason
 * that goes into the assertion's message. The order matters: the check of the final CR LF lets the
 * cutting loop do without a test for a missing line end. The other helpers make the values that
 * tests compare with the records or pass to the writer.
 */
#include "tests/scribe/LogReader.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "tests/util/TempFolder.h"

namespace scribe_test {
namespace {

// Empty text is refused explicitly, since all_of is true for an empty range and std::stoul would
// throw on it. Signs and leading spaces, which stoul accepts, fail here too.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(const std::string& text, size_t at, size_t length) {
  return std::stoi(text.substr(at, length));
}

// Why line is not a log line, or empty when it is one.
std::string ParseLine(const std::string& line, const std::wstring& fileName, LogRecord* record) {
  // The shape fixes the place of each digit, so the offsets below are valid and std::stoi in
  // Number cannot throw.
  static const std::regex stampShape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");
  if (line.size() < 24 || !std::regex_match(line.substr(0, 23), stampShape)) return "no stamp";
  record->stamp = line.substr(0, 23);
  const std::string& s = record->stamp;
  const int month = Number(s, 5, 2), day = Number(s, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || Number(s, 11, 2) > 23 ||
      Number(s, 14, 2) > 59 || Number(s, 17, 2) > 59) {
    return "no real time";
  }
  // The stamp 2026-12-31 gives 20261231.log. Widening char by char is enough because the name is
  // ASCII.
  const std::string date = s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2) + ".log";
  if (std::wstring(date.begin(), date.end()) != fileName) return "in the file of another day";
  // A match also proves that the line has at least 25 characters, so the substr calls from 25 on
  // stay in range.
  if (line.compare(23, 2, " [") != 0) return "no ids";
  const size_t colon = line.find(':', 25);
  const size_t close = line.find("] ", 25);
  // The order check catches a colon that belongs to the text: in "[12] a:b" the bracket closes at
  // 27 and the colon is found at 30.
  if (colon == std::string::npos || close == std::string::npos || colon > close) return "no ids";
  const std::string processId = line.substr(25, colon - 25);
  const std::string threadId = line.substr(colon + 1, close - colon - 1);
  if (!AllDigits(processId) || !AllDigits(threadId)) return "ids not decimal";
  record->processId = std::stoul(processId);
  record->threadId = std::stoul(threadId);
  record->text = line.substr(close + 2);
  record->fileName = fileName;
  return std::string();
}

}  // namespace

::testing::AssertionResult ReadLog(const std::wstring& folder, std::vector<LogRecord>* records) {
  records->clear();
  std::vector<std::wstring> fileNames;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*.log").c_str(), &entry);
  // A missing folder or one without logs is a success with no records, so callers have to check
  // the records themselves.
  if (find != INVALID_HANDLE_VALUE) {
    do {
      fileNames.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  // The search promises no order; names of the form YYYYMMDD sort by date.
  std::sort(fileNames.begin(), fileNames.end());
  for (const std::wstring& fileName : fileNames) {
    const std::string content = ReadBytes(folder + L"\\" + fileName);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      return ::testing::AssertionFailure() << "a byte-order mark";
    }
    if (!content.empty() &&
        (content.size() < 2 || content.compare(content.size() - 2, 2, "\r\n") != 0)) {
      return ::testing::AssertionFailure() << "the last line has no CR LF";
    }
    // For "a\r\nb\r\n" the line ends are found at 1 and 4, and at goes 0, 3, 6, which is the size
    // and ends the loop.
    for (size_t at = 0; at < content.size();) {
      const size_t end = content.find("\r\n", at);
      const std::string line = content.substr(at, end - at);
      if (line.find_first_of("\r\n") != std::string::npos) {
        return ::testing::AssertionFailure() << "a lone CR or LF in: " << line;
      }
      LogRecord record;
      const std::string fault = ParseLine(line, fileName, &record);
      if (!fault.empty()) {
        return ::testing::AssertionFailure() << fault << ": " << line;
      }
      records->push_back(std::move(record));
      at = end + 2;
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> Texts(const std::vector<LogRecord>& records) {
  std::vector<std::string> texts;
  for (const LogRecord& record : records) texts.push_back(record.text);
  return texts;
}

std::string LocalStamp() {
  SYSTEMTIME now;
  // Fields of fixed width, largest unit first, make string order the order of time, so stamps can
  // be compared as strings.
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return stamp;
}

std::string Utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error.
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

std::string AnsiPath(const std::wstring& path) {
  bool lossless = false;
  const std::string ansi = testing_util::ToAnsi(path, &lossless);
  // An EXPECT, because ASSERT macros return without a value and this function has to return a
  // string.
  EXPECT_TRUE(lossless) << "code page " << GetACP() << " cannot name the folder";
  return ansi;
}


}  // namespace scribe_test
