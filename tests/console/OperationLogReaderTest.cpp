// The operation log read back from its daily files: the newest lines across
// days, and the lines written after a mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/TempFolder.h"
#include "tools/console/OperationLogReader.h"

namespace {

using Lines = std::vector<std::string>;

bool Append(const std::wstring& path, const std::string& bytes) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

class OperationLogReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Append(folder / L"20261221.log", "a1\r\na2 启动设备成功\r\n"));
    ASSERT_TRUE(Append(folder / L"20261222.log", "b1\r\nb2\r\nb3\r\n"));
    // Not files of the log: other names in the folder are left alone.
    ASSERT_TRUE(Append(folder / L"notes.log", "n1\r\n"));
    ASSERT_TRUE(Append(folder / L"2026.log", "n2\r\n"));
    ASSERT_TRUE(Append(folder / L"20261223.txt", "n3\r\n"));
  }

  testing_util::TempFolder folder;
};

TEST_F(OperationLogReaderTest, NewestLinesSpanTheDaysOldestFirst) {
  console::OperationLogReader log(folder.path());
  EXPECT_EQ(log.NewestLines(2), (Lines{"b2", "b3"}));
  EXPECT_EQ(log.NewestLines(4), (Lines{"a2 启动设备成功", "b1", "b2", "b3"}));
  EXPECT_EQ(log.NewestLines(100), (Lines{"a1", "a2 启动设备成功", "b1", "b2", "b3"}));
}

TEST_F(OperationLogReaderTest, LinesSinceTheMarkAreTheWholeLinesWrittenAfterIt) {
  console::OperationLogReader log(folder.path());
  log.MarkEnd();
  EXPECT_TRUE(log.LinesSinceMark().empty());
  ASSERT_TRUE(Append(folder / L"20261222.log", "b4\r\n"));
  // A new day's file, and a line still being written (no line break yet).
  ASSERT_TRUE(Append(folder / L"20261223.log", "c1\r\nc2 half"));
  EXPECT_EQ(log.LinesSinceMark(), (Lines{"b4", "c1"}));
  ASSERT_TRUE(Append(folder / L"20261223.log", " and done\r\n"));
  EXPECT_EQ(log.LinesSinceMark(), (Lines{"b4", "c1", "c2 half and done"}));
  // A file deleted and begun anew after the mark is read from its start.
  DeleteFileW((folder / L"20261221.log").c_str());
  ASSERT_TRUE(Append(folder / L"20261221.log", "x\r\n"));
  EXPECT_EQ(log.LinesSinceMark(), (Lines{"x", "b4", "c1", "c2 half and done"}));
}

TEST(OperationLogFolderTest, MissingFolderHasNoLinesAndTheDefaultIsUnderTheProfile) {
  testing_util::TempFolder profile;
  console::OperationLogReader missing(profile / L"npVistrelLog");
  EXPECT_TRUE(missing.NewestLines(5).empty());
  missing.MarkEnd();
  EXPECT_TRUE(missing.LinesSinceMark().empty());

  wchar_t saved[MAX_PATH] = {};
  const DWORD savedLength = GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH);
  SetEnvironmentVariableW(L"USERPROFILE", (profile.path() + L"\\").c_str());
  EXPECT_EQ(console::DefaultLogFolder(), profile / L"npVistrelLog");
  SetEnvironmentVariableW(L"USERPROFILE", savedLength > 0 ? saved : nullptr);
}

}  // namespace
