// Which lines are kept: only those given while the writer is started, and
// they are added to the lines that are there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/Scribe.h"
#include "tests/scribe/LogReader.h"
#include "tests/util/TempFolder.h"

namespace {

using scribe_test::AnsiPath;
using scribe_test::LogRecord;
using scribe_test::ReadLog;
using scribe_test::Texts;
using testing_util::TempFolder;
using Strings = std::vector<std::string>;

TEST(ScribeStartStop, OnlyLinesGivenWhileStartedAreAppended) {
  TempFolder temp;
  const std::wstring folder = temp / L"logs";
  const std::string ansi = AnsiPath(folder);
  CScribe scribe(ansi.c_str());
  scribe.WriteLog(L"before the first start");
  EXPECT_FALSE(testing_util::Exists(folder)) << "a line before the start made the folder";

  ASSERT_TRUE(scribe.StartWriteLog());
  scribe.WriteLog(L"one");
  scribe.WriteLog(nullptr);
  EXPECT_TRUE(scribe.StopWriteLog());
  scribe.WriteLog(L"while stopped");
  EXPECT_TRUE(scribe.StopWriteLog());
  ASSERT_TRUE(scribe.StartWriteLog());
  scribe.WriteLog(L"two");
  // A writer made later adds to the same file.
  CScribe later(ansi.c_str());
  ASSERT_TRUE(later.StartWriteLog());
  later.WriteLog(L"three");

  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(folder, &records));
  EXPECT_EQ((Strings{"one", "two", "three"}), Texts(records));
}

}  // namespace
