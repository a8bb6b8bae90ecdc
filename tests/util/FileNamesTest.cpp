/*
 * Checks how names are split into extensions, how extensions map to type codes, and which folders
 * CheckPath makes. The same tables go through the narrow and wide overloads. Extensions are read
 * into a guarded buffer, while the folder cases are run on disk and judged by what exists
 * afterwards.
 */
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/util/TempFolder.h"
#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;
using testing_util::CountEntries;
using testing_util::IsFile;
using testing_util::IsFolder;
using testing_util::TempFolder;
using testing_util::ToAnsi;

// Suits the ASCII names of the tables; names beyond ASCII are written as wide literals instead.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Room for 15 characters and the terminator. ExpectExtension adds two guard elements behind it.
constexpr size_t kExtensionBuffer = 16;

// Runs GetFileExtensionName on a guarded buffer and checks the result, the
// extension and that nothing past its terminator was written; a refusal
// must leave the buffer as it was.
template <typename Char>
void ExpectExtension(const Char* name, int expectedResult, const std::basic_string<Char>& expected) {
  const Char guard = static_cast<Char>('#');
  std::vector<Char> output(kExtensionBuffer + 2, guard);
  // A fatal assertion leaves this helper but not the calling test, so the remaining rows still
  // run.
  ASSERT_EQ(expectedResult, Pro::GetFileExtensionName(name, output.data()));
  if (expectedResult != 0) {
    EXPECT_EQ(std::vector<Char>(output.size(), guard), output);
    return;
  }
  EXPECT_EQ(expected, std::basic_string<Char>(output.data()));
  // Starts behind the terminator. For "gz" the terminator is at index 2, so indices 3 to 17 must
  // still hold the guard.
  for (size_t i = expected.size() + 1; i < output.size(); ++i) {
    EXPECT_EQ(guard, output[i]) << "written past the terminator at " << i;
  }
}

// '@' and '[' border the range A to Z and '`' borders a to z, so they reveal a case change that
// reaches too far. The search for the dot does not stop at a backslash.
TEST(GetFileExtensionName, TextAfterTheLastDotLowerCased) {
  struct Case {
    std::string name;
    int result;
    std::string extension;
  };
  const Case cases[] = {
      {"Photo.JPG", 0, "jpg"},
      {"archive.tar.gz", 0, "gz"},
      {"README", 0, ""},
      {"name.", 0, ""},
      {".profile", 0, "profile"},
      {"C:\\dir.old\\readme", 0, "old\\readme"},  // a dot in a folder name counts
      {"x.Mix-Case_Z@[`9", 0, "mix-case_z@[`9"},
      {"a.ABCDEFGHIJKLMNO", 0, "abcdefghijklmno"},  // 15 characters: the most there is room for
      {"a.ABCDEFGHIJKLMNOP", 3, ""},                // 16 characters: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectExtension<char>(c.name.c_str(), c.result, c.extension);
    ExpectExtension<wchar_t>(Widen(c.name).c_str(), c.result, Widen(c.extension));
  }
}

TEST(GetFileExtensionName, OnlyAsciiLettersChangeCase) {
  ExpectExtension<wchar_t>(L"foto.\u00C9X", 0, L"\u00C9x");
  ExpectExtension<wchar_t>(L"\u6587\u4EF6.\u56FEJPG", 0, L"\u56FEjpg");
  // 0xC9 is a letter by itself in code page 1252. In a double-byte code page such as 936 it would
  // join with the X behind it, and the expected text would not apply.
  if (GetACP() == 1252) {
    ExpectExtension<char>("foto.\xC9X", 0, "\xC9x");
  }
}

// -1 means no usable extension and -2 one that has no code. The whole extension has to match: "jp"
// and "jpgx" both give -2. The dotted folder name gives -2 and not -1, because its extension is
// read as "old\readme".
TEST(CheckFileType, CodesByExtension) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"a.jpg", 0},       {"a.JPEG", 0},     {"b.bmp", 1},    {"c.Png", 2},   {"d.gif", 3},
      {"e.tga", 4},       {"f.ras", 5},      {"g.pcx", 6},    {"scan.tif", 7}, {"scan.TIFF", 7},
      {"h.pdf", 8},       {"i.asf", 9},      {"j.avi", 10},   {"k.MP4", 11},  {"l.wmv", 12},
      {"m.txt", 13},      {"n.doc", 14},     {"a.DocX", 14},  {"o.xls", 15},  {"o.XLSX", 15},
      {"r.rar", 16},      {"s.zip", 16},     {"setup.exe", 17},
      {"movie.mkv", -2},  {"a.jp", -2},      {"a.jpgx", -2},  {"a.tiffs", -2}, {"a.tar.gz", -2},
      {"C:\\dir.old\\readme", -2},
      {"README", -1},     {"x.", -1},        {"a.ABCDEFGHIJKLMNOP", -1},  // too long counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, Pro::CheckFileType(c.name));
    EXPECT_EQ(c.code, Pro::CheckFileType(Widen(c.name).c_str()));
  }
}

class CheckPathTest : public ::testing::Test {
 protected:
  TempFolder root;
};

// Each case runs in a fresh base folder holding one file, "file.txt".
struct PathCase {
  std::wstring path;  // relative to the base folder; "" is the base itself
  bool result;
  // Relative to the base folder. All entries of one case share their first component, and the
  // entry count in RunPathCases relies on that.
  std::vector<std::wstring> madeFolders;
  std::vector<std::wstring> absent;
};

// Built once and used for both widths. With "new\" the last component is empty, so the folder
// before it is made. "file.txt\inner" succeeds because the containing name exists, though as a
// file; one level deeper a folder would have to be made inside that file, which fails.
const std::vector<PathCase>& PathCases() {
  static const std::vector<PathCase> cases = {
      {L"new\\", true, {L"new"}, {}},
      {L"new\\sub\\scan.jpg", true, {L"new", L"new\\sub"}, {L"new\\sub\\scan.jpg"}},
      {L"fwd/deeper/scan.jpg", true, {L"fwd\\deeper"}, {L"fwd\\deeper\\scan.jpg"}},
      {L"logs", true, {}, {L"logs"}},  // the last component is never made
      {L"a\\b\\logs", true, {L"a\\b"}, {L"a\\b\\logs"}},
      {L"", true, {}, {}},
      {L"file.txt\\inner", true, {}, {}},  // the folder's name is taken by a file
      {L"file.txt\\sub\\x.jpg", false, {}, {L"file.txt\\sub"}},
      {L"\u65B0\u6587\u4EF6\u5939\\scan.jpg", true, {L"\u65B0\u6587\u4EF6\u5939"}, {}},
  };
  return cases;
}

// Runs the table with a callback that makes the call in one width. The callback sets checked to
// false if it could not express the path, and then neither the result nor the disk is judged.
template <typename Check>
void RunPathCases(const TempFolder& root, const wchar_t* width, Check check) {
  int index = 0;
  for (const PathCase& c : PathCases()) {
    // The running number gives each case a folder of its own, such as w0 and w1, so nothing left
    // by one case can satisfy the next.
    const std::wstring base = root / (std::wstring(width) + std::to_wstring(index++));
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    ASSERT_TRUE(testing_util::WriteBytes(base + L"\\file.txt", "x"));
    const std::wstring path = c.path.empty() ? base : base + L"\\" + c.path;
    bool checked = false;
    const bool result = check(path, &checked);
    if (!checked) {
      continue;  // not expressible in this width and code page
    }
    SCOPED_TRACE(path);
    EXPECT_EQ(c.result, result);
    for (const std::wstring& folder : c.madeFolders) {
      EXPECT_TRUE(IsFolder(base + L"\\" + folder)) << "missing " << folder;
    }
    for (const std::wstring& name : c.absent) {
      EXPECT_FALSE(testing_util::Exists(base + L"\\" + name)) << "made " << name;
    }
    // file.txt counts as one entry and a made folder adds one more, however deep it goes:
    // "new\sub" shows up in the base folder as "new" alone.
    const int made = c.madeFolders.empty() ? 0 : 1;
    EXPECT_EQ(1 + made, CountEntries(base)) << "something else was made in the base folder";
    EXPECT_TRUE(IsFile(base + L"\\file.txt"));
  }
}

TEST_F(CheckPathTest, WideFormMakesTheContainingFolder) {
  RunPathCases(root, L"w", [](const std::wstring& path, bool* checked) {
    *checked = true;
    return Pro::CheckPath(path.c_str());
  });
}

TEST_F(CheckPathTest, AnsiFormMakesTheContainingFolder) {
  RunPathCases(root, L"n", [](const std::wstring& path, bool* checked) {
    // ToAnsi reports through checked whether the conversion was lossless. If it was not, the &&
    // skips the call, so no folder with a garbled name is made.
    const std::string ansi = ToAnsi(path, checked);
    return *checked && Pro::CheckPath(ansi.c_str());
  });
}

TEST_F(CheckPathTest, RelativePathsMakeNothing) {
  wchar_t previous[MAX_PATH] = {};
  ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, previous));
  // Relative names now resolve inside the empty test folder, where anything made by mistake would
  // be counted.
  ASSERT_TRUE(SetCurrentDirectoryW(root.path().c_str()));
  EXPECT_FALSE(Pro::CheckPath("scan.jpg"));  // no separator
  EXPECT_FALSE(Pro::CheckPath(L"scan.jpg"));
  EXPECT_FALSE(Pro::CheckPath("rel\\scan.jpg"));  // creation needs a full path
  EXPECT_FALSE(Pro::CheckPath(L"rel\\scan.jpg"));
  EXPECT_EQ(0, CountEntries(root.path()));
  // The current directory belongs to the whole process, so later tests would inherit it. Windows
  // also refuses to remove a folder that is in use as one.
  SetCurrentDirectoryW(previous);
}

}  // namespace
