// Where a writer logs: making the folder, a folder that cannot be made, and
// a folder that goes away.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/Scribe.h"
#include "tests/scribe/LogReader.h"
#include "tests/util/TempFolder.h"

namespace {

using scribe_test::AnsiPath;
using scribe_test::LogRecord;
using scribe_test::ReadBytes;
using scribe_test::ReadLog;
using scribe_test::Texts;
using testing_util::CountEntries;
using testing_util::Exists;
using testing_util::IsFolder;
using testing_util::TempFolder;
using Strings = std::vector<std::string>;

// Moves the process into a folder for the length of a scope. The current folder belongs to the
// whole process, so a test that left it changed would alter how later tests resolve relative
// paths. Declare it after the TempFolder it enters: it is then destroyed first, and the process
// has left the folder before TempFolder's destructor runs, as Windows does not remove a folder
// that is some process's current one.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(const std::wstring& folder) {
    // Must come before the switch, as the destructor goes back to what is read here.
    GetCurrentDirectoryW(MAX_PATH, previous_);
    SetCurrentDirectoryW(folder.c_str());
  }
  ~CurrentFolderScope() { SetCurrentDirectoryW(previous_); }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  wchar_t previous_[MAX_PATH] = {};
};

TEST(ScribeFolder, StartMakesTheFolderWithItsMissingParents) {
  TempFolder temp;
  // The folder text is ANSI: a writer that read it as UTF-8 or Latin-1
  // would make a folder of another name.
  const std::wstring national =
      GetACP() == 936 ? L"\u64CD\u4F5C\u65E5\u5FD7" : L"Protokoll-\u00C4\u00DF\u00E9";
  const std::wstring folder = temp / (L"a\\" + national + L"\\c");
  const std::string ansi = AnsiPath(folder);
  CScribe scribe(ansi.c_str());
  // Looks at the topmost missing parent, which would exist if the constructor had made any part of
  // the path.
  EXPECT_FALSE(Exists(temp / L"a")) << "made before the start";

  EXPECT_TRUE(scribe.StartWriteLog());
  EXPECT_TRUE(IsFolder(folder));
  scribe.WriteLog(L"in the new folder");
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(folder, &records));
  EXPECT_EQ(Strings{"in the new folder"}, Texts(records));

  // A folder that is there already is no failure.
  EXPECT_TRUE(scribe.StartWriteLog());
  EXPECT_TRUE(CScribe(ansi.c_str()).StartWriteLog());
}

TEST(ScribeFolder, RelativeFolderIsTakenFromTheCurrentFolderAtConstruction) {
  TempFolder temp;
  CreateDirectoryW((temp / L"elsewhere").c_str(), nullptr);
  CurrentFolderScope current(temp.path());
  CScribe scribe("logs\\today");
  // Moving between construction and start tells the two moments apart: a path resolved at the
  // start would put logs\today under elsewhere, where the count at the end would find it.
  SetCurrentDirectoryW((temp / L"elsewhere").c_str());
  EXPECT_TRUE(scribe.StartWriteLog());
  scribe.WriteLog(L"line");
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp / L"logs\\today", &records));
  EXPECT_EQ(Strings{"line"}, Texts(records));
  EXPECT_EQ(0, CountEntries(temp / L"elsewhere"));
}

TEST(ScribeFolder, NullOrEmptyFolderWritesNothing) {
  TempFolder temp;
  CurrentFolderScope current(temp.path());
  // The cast gives both elements the type const char*; a bare nullptr beside "" would leave the
  // list without a common type to deduce.
  for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
    CScribe scribe(folder);
    EXPECT_FALSE(scribe.StartWriteLog());
    scribe.WriteLog(L"dropped");
    EXPECT_TRUE(scribe.StopWriteLog());
  }
  EXPECT_EQ(0, CountEntries(temp.path()));
}

TEST(ScribeFolder, AFileInPlaceOfTheFolderIsNoHarmAndTheFolderIsMadeOnceItIsGone) {
  TempFolder temp;
  const std::wstring file = temp / L"logs";
  ASSERT_TRUE(testing_util::WriteBytes(file, "not a folder"));
  CScribe inPlace(AnsiPath(file).c_str());
  // The file stands where inPlace wants its folder and where below wants the parent of its folder.
  CScribe below(AnsiPath(file + L"\\below").c_str());
  for (CScribe* scribe : {&inPlace, &below}) {
    EXPECT_FALSE(scribe->StartWriteLog());
    scribe->WriteLog(L"cannot be written");
  }
  EXPECT_EQ("not a folder", ReadBytes(file));
  EXPECT_EQ(1, CountEntries(temp.path()));

  // A started writer keeps trying: once the file is gone, lines arrive.
  ASSERT_TRUE(DeleteFileW(file.c_str()));
  // There is no second StartWriteLog: the start that returned false has still left the writer
  // started. The line refused earlier is not kept for later, so "written" is the sole record.
  inPlace.WriteLog(L"written");
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(file, &records));
  EXPECT_EQ(Strings{"written"}, Texts(records));
}

TEST(ScribeFolder, AFolderDeletedWhileLoggingIsMadeAgain) {
  TempFolder temp;
  const std::wstring folder = temp / L"logs\\today";
  CScribe scribe(AnsiPath(folder).c_str());
  ASSERT_TRUE(scribe.StartWriteLog());
  scribe.WriteLog(L"before");
  // Takes the parent away too, so the next line has to make two levels again, not just the last
  // one.
  testing_util::RemoveTree(temp / L"logs");
  ASSERT_FALSE(Exists(temp / L"logs"));

  scribe.WriteLog(L"after");
  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(folder, &records));
  EXPECT_EQ(Strings{"after"}, Texts(records));
}

}  // namespace
