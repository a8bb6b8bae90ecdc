// The day's file behind CScribe, with the dates and clock ticks of its lines
// given: which file a line lands in while the file is kept open between
// lines, and what a deletion, a move, a new day or a failed write does.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "scribe/LogFile.h"
#include "tests/util/TempFolder.h"

namespace {

using scribe::DailyLogFile;
using testing_util::ReadBytes;
using testing_util::TempFolder;

SYSTEMTIME Day(WORD year, WORD month, WORD day) {
  SYSTEMTIME date = {};
  date.wYear = year;
  date.wMonth = month;
  date.wDay = day;
  return date;
}

const SYSTEMTIME kDay = Day(2026, 12, 31);
constexpr ULONGLONG kSoon = 1;  // well within quick succession
constexpr ULONGLONG kPause = DailyLogFile::kQuickSuccessionMilliseconds + 1;

class DailyLogFileTest : public ::testing::Test {
 protected:
  bool Append(const SYSTEMTIME& date, ULONGLONG after, const std::string& line) {
    tick += after;
    return file.Append(date, tick, line.data(), line.size());
  }
  std::wstring Path(const wchar_t* name) const { return folder + L"\\" + name; }

  TempFolder temp;
  const std::wstring folder = temp / L"log";
  DailyLogFile file{folder};
  ULONGLONG tick = 1000000;
};

TEST_F(DailyLogFileTest, EachLineGoesToTheFileOfItsDayAlsoWhileTheFileIsKeptOpen) {
  ASSERT_TRUE(Append(kDay, kSoon, "a\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "b\r\n"));
  ASSERT_TRUE(Append(Day(2027, 1, 1), kSoon, "c\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "late\r\n"));
  EXPECT_EQ(ReadBytes(Path(L"20261231.log")), "a\r\nb\r\nlate\r\n");
  EXPECT_EQ(ReadBytes(Path(L"20270101.log")), "c\r\n");
}

TEST_F(DailyLogFileTest, AFileMovedOrReplacedWhileKeptOpenGetsNoFurtherLines) {
  const std::wstring path = Path(L"20261231.log");
  ASSERT_TRUE(Append(kDay, kSoon, "a\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "b\r\n"));
  // Rotated by another program: moved away, the next line starts a new file.
  ASSERT_TRUE(MoveFileW(path.c_str(), Path(L"old.log").c_str()));
  ASSERT_TRUE(Append(kDay, kSoon, "c\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "d\r\n"));
  EXPECT_EQ(ReadBytes(Path(L"old.log")), "a\r\nb\r\n");
  EXPECT_EQ(ReadBytes(path), "c\r\nd\r\n");

  // Moved away and at once replaced by a file of the same size.
  ASSERT_TRUE(MoveFileW(path.c_str(), Path(L"older.log").c_str()));
  ASSERT_TRUE(testing_util::WriteBytes(path, "x\r\ny\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "e\r\n"));
  EXPECT_EQ(ReadBytes(Path(L"older.log")), "c\r\nd\r\n");
  EXPECT_EQ(ReadBytes(path), "x\r\ny\r\ne\r\n");
}

TEST_F(DailyLogFileTest, AFileDeletedWhileKeptOpenIsMadeAgainByTheNextLine) {
  const std::wstring path = Path(L"20261231.log");
  ASSERT_TRUE(Append(kDay, kSoon, "a\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "b\r\n"));
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // Wine removes a file deleted while open only once it is closed: the line
  // after the pause closes it before it opens the path.
  ASSERT_TRUE(Append(kDay, kPause, "after\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "more\r\n"));
  EXPECT_EQ(ReadBytes(path), "after\r\nmore\r\n");
}

TEST_F(DailyLogFileTest, ALineAfterAPauseLeavesNoFileOpen) {
  ASSERT_TRUE(Append(kDay, kSoon, "a\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "b\r\n"));
  ASSERT_TRUE(Append(kDay, kPause, "alone\r\n"));
  // The folder can be removed: nothing holds its file.
  ASSERT_TRUE(DeleteFileW(Path(L"20261231.log").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
  ASSERT_TRUE(Append(kDay, kPause, "again\r\n"));
  EXPECT_EQ(ReadBytes(Path(L"20261231.log")), "again\r\n");
}

TEST_F(DailyLogFileTest, AFailedWriteWritesNothingAndTheNextLineIsWritten) {
  ASSERT_TRUE(Append(kDay, kSoon, "a\r\n"));
  ASSERT_TRUE(Append(kDay, kSoon, "b\r\n"));
  // Bytes that cannot be read: every write of them fails.
  void* unreadable = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(nullptr, unreadable);
  tick += kSoon;
  EXPECT_FALSE(file.Append(kDay, tick, static_cast<const char*>(unreadable), 16));
  VirtualFree(unreadable, 0, MEM_RELEASE);
  ASSERT_TRUE(Append(kDay, kSoon, "c\r\n"));
  ASSERT_TRUE(Append(kDay, kPause, "d\r\n"));
  EXPECT_EQ(ReadBytes(Path(L"20261231.log")), "a\r\nb\r\nc\r\nd\r\n");
}

}  // namespace
