// The bridge's crash dumps of the last seven days, from a fixture folder of
// files with chosen names, sizes and times against a chosen now.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/TextUtf8.h"
#include "tests/util/TempFolder.h"
#include "tools/doctor/CrashDumpChecks.h"

namespace {

using doctor::Finding;
using doctor::Verdict;

const int64_t kHour = 3600ll * 10000000ll;

FILETIME Before(const FILETIME& now, double hours) {
  const uint64_t ticks =
      ((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
      static_cast<uint64_t>(static_cast<int64_t>(hours * static_cast<double>(kHour)));
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

struct File {
  const wchar_t* name;
  double hoursOld;  // negative: written after now
  size_t size;
  bool folder = false;
};

struct DumpCase {
  const char* name;
  bool makeCrashes;  // the crashes folder exists
  std::vector<File> files;
  // Listed, newest first, each "name (size bytes, ".
  std::vector<std::string> listed;
};

void PrintTo(const DumpCase& c, std::ostream* out) { *out << c.name; }

const DumpCase kDumpCases[] = {
    {"NoCrashesFolder", false, {}, {}},
    {"EmptyFolder", true, {}, {}},
    {"OnlyOlderThanAWeek",
     true,
     {{L"npvistrel-bridge-20261217-090000-78.dmp", 24 * 8, 4096}},
     {}},
    {"TheWeeksDumpsNewestFirst",
     true,
     {{L"npvistrel-bridge-20261219-090000-77.dmp", 24 * 7 - 1, 2048},
      {L"npvistrel-bridge-20261225-140102-1240.dmp", 1, 100},
      {L"npvistrel-bridge-20261217-090000-78.dmp", 24 * 8, 4096},
      {L"npvistrel-bridge-20261224-100000-900.dmp", 26, 0}},
     {"npvistrel-bridge-20261225-140102-1240.dmp (100 bytes, ",
      "npvistrel-bridge-20261224-100000-900.dmp (0 bytes, ",
      "npvistrel-bridge-20261219-090000-77.dmp (2048 bytes, "}},
    // What is not the bridge's dump is not listed, however new.
    {"OtherFilesPassedOver",
     true,
     {{L"other.dmp", 1, 10},
      {L"npvistrel-bridge-20261225-140102-1240.txt", 1, 10},
      {L"npvistrel-bridge-2026122-140102-1.dmp", 1, 10},
      {L"npvistrel-bridge-20261225-140102-.dmp", 1, 10},
      {L"npvistrel-bridge-20261225-140102-12x.dmp", 1, 10},
      {L"npvistrel-bridge-20261225-000000-1.dmp", 1, 0, true},
      {L"NPVISTREL-BRIDGE-20261225-150000-2.DMP", -1, 30}},
     {"NPVISTREL-BRIDGE-20261225-150000-2.DMP (30 bytes, "}},
};

class CrashDumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(CrashDumpTest, ListsTheLastWeeksAsOneFinding) {
  const DumpCase& c = GetParam();
  testing_util::TempFolder logFolder;
  const std::wstring crashes = doctor::CrashDumpFolder(logFolder.path());
  ASSERT_EQ(crashes, logFolder.path() + L"\\crashes");
  SYSTEMTIME chosen = {2026, 12, 5, 25, 15, 0, 0, 0};
  FILETIME now;
  ASSERT_TRUE(SystemTimeToFileTime(&chosen, &now));
  if (c.makeCrashes) {
    ASSERT_TRUE(CreateDirectoryW(crashes.c_str(), nullptr));
  }
  for (const File& file : c.files) {
    const std::wstring path = crashes + L"\\" + file.name;
    if (file.folder) {
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
      continue;
    }
    ASSERT_TRUE(testing_util::WriteBytes(path, std::string(file.size, 'M')));
    const HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const FILETIME written = Before(now, file.hoursOld);
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &written));
    CloseHandle(handle);
  }

  std::vector<Finding> findings;
  doctor::CheckCrashDumps(logFolder.path(), now, findings);
  ASSERT_EQ(findings.size(), 1u);
  const Finding& f = findings[0];
  EXPECT_EQ(f.group, "bridge");
  EXPECT_EQ(f.check, "crash dumps");
  const std::string where = "of the last 7 days in " + host::WideToUtf8(crashes);
  if (c.listed.empty()) {
    EXPECT_EQ(f.verdict, Verdict::kOk);
    EXPECT_EQ(f.found, "none " + where);
    return;
  }
  EXPECT_EQ(f.verdict, Verdict::kWarning);
  EXPECT_NE(f.todo.find("attach these files to a ticket"), std::string::npos) << f.todo;
  const std::string start = std::to_string(c.listed.size()) + " " + where + ": ";
  ASSERT_EQ(f.found.compare(0, start.size(), start), 0) << f.found;
  // Each in its turn, and nothing else: as many entries as listed.
  size_t at = start.size();
  for (const std::string& entry : c.listed) {
    ASSERT_EQ(f.found.compare(at, entry.size(), entry), 0) << f.found;
    at = f.found.find("; ", at);
    at = at == std::string::npos ? f.found.size() : at + 2;
  }
  EXPECT_EQ(at, f.found.size()) << f.found;
}

INSTANTIATE_TEST_SUITE_P(Folders, CrashDumpTest, ::testing::ValuesIn(kDumpCases),
                         [](const ::testing::TestParamInfo<DumpCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
