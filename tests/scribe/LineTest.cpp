// What one line says: stamp, ids, the text in UTF-8, and the escapes that
// keep one call on one line.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log/Scribe.h"
#include "tests/scribe/LogReader.h"
#include "tests/util/TempFolder.h"

namespace {

using scribe_test::AnsiPath;
using scribe_test::LogRecord;
using scribe_test::ReadLog;
using scribe_test::Utf8;
using testing_util::TempFolder;

TEST(ScribeLine, LocalStampIdsOfTheWritingThreadAndTextInTheFileOfTheDay) {
  TempFolder temp;
  CScribe scribe(AnsiPath(temp.path()).c_str());
  ASSERT_TRUE(scribe.StartWriteLog());
  const std::string before = scribe_test::LocalStamp();
  scribe.WriteLog(L"camera started");
  DWORD workerThreadId = 0;
  std::thread([&] {
    workerThreadId = GetCurrentThreadId();
    scribe.WriteLog(L"from a worker");
  }).join();
  const std::string after = scribe_test::LocalStamp();

  // ReadLog has checked the shape of each line and its file's name.
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("camera started", records[0].text);
  EXPECT_EQ(GetCurrentThreadId(), records[0].threadId);
  EXPECT_EQ("from a worker", records[1].text);
  EXPECT_EQ(workerThreadId, records[1].threadId);
  for (const LogRecord& record : records) {
    EXPECT_EQ(GetCurrentProcessId(), record.processId);
    EXPECT_LE(before, record.stamp);
    EXPECT_GE(after, record.stamp);
  }
}

TEST(ScribeLine, TextIsUtf8) {
  TempFolder temp;
  CScribe scribe(AnsiPath(temp.path()).c_str());
  ASSERT_TRUE(scribe.StartWriteLog());
  // Chinese, Latin-1, a euro sign and a character beyond the BMP.
  const std::wstring text = L"\u8EAB\u4EFD\u8BC1\u8BFB\u53D6\u6210\u529F \u00FC\u20AC \U0001D11E";
  scribe.WriteLog(text.c_str());
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(Utf8(text), records[0].text);
}

TEST(ScribeLine, LineBreaksAndControlCharactersAreEscapedAndNothingElse) {
  struct Case {
    const wchar_t* text;
    const char* written;
  };
  const Case cases[] = {
      {L"a\rb", "a\\u000Db"},
      {L"a\nb", "a\\u000Ab"},
      {L"ok\r\n2026-12-22 18:23:22.123 [1:1] forged", "ok\\u000D\\u000A2026-12-22 18:23:22.123 [1:1] forged"},
      {L"\tx", "\\u0009x"},
      {L"\x01" L"b", "\\u0001b"},
      {L"\x1F", "\\u001F"},
      {L"\x7F", "\\u007F"},
      {L"\x85", "\\u0085"},
      {L"a\u2028b\u2029", "a\\u2028b\\u2029"},
      {L"100% {0} %s %d {} %%", "100% {0} %s %d {} %%"},
      {L"C:\\Program Files\\Vistrel\\u0041", "C:\\Program Files\\Vistrel\\u0041"},
      {L" ~\x80\xA0", " ~\xC2\x80\xC2\xA0"},
      {L"", ""},
      // Unpaired surrogates become U+FFFD; a pair after a lone one is kept.
      {L"x\xD800" L"y", "x\xEF\xBF\xBDy"},
      {L"\xDC00", "\xEF\xBF\xBD"},
      {L"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
  };
  TempFolder temp;
  CScribe scribe(AnsiPath(temp.path()).c_str());
  ASSERT_TRUE(scribe.StartWriteLog());
  for (const Case& c : cases) scribe.WriteLog(c.text);

  // One line for each call.
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  ASSERT_EQ(sizeof cases / sizeof cases[0], records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(cases[i].written, records[i].text) << "case " << i;
  }
}

}  // namespace
