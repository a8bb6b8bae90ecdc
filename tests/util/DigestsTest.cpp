/*
 * Checks MD5 digests of texts and files through the narrow and wide overloads. The Md5Of helpers
 * call into a guarded buffer and return the hex text, or "<false>" for a refusal, so a test can
 * compare one string. That keeps a refused call apart from an accepted one that yields an empty
 * text, the answer for files that cannot be digested. File tests write into a temporary folder and
 * compare both path forms where the name allows it.
 */
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/util/TempFolder.h"
#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;
using testing_util::TempFolder;
using testing_util::ToAnsi;
using testing_util::WriteBytes;

// Copies each char as one wide character. Digests and the plain test texts are ASCII, so nothing
// is lost.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// 32 hex digits and the terminator. The helpers add one more element, and a '#' still at index 33
// shows that the call stopped in time.
constexpr size_t kDigestElements = 33;

// Digests into a guarded buffer; "<false>" when the call refused.
std::string Md5OfText(const char* text) {
  char output[kDigestElements + 1];
  std::fill(std::begin(output), std::end(output), '#');
  if (!Pro::GetMD5FromString(text, output)) {
    return "<false>";
  }
  EXPECT_EQ('#', output[kDigestElements]) << "written past the digest";
  return output;
}

// Overloaded on the argument type: wide text in, wide digest out.
std::wstring Md5OfText(const wchar_t* text) {
  wchar_t output[kDigestElements + 1];
  std::fill(std::begin(output), std::end(output), L'#');
  if (!Pro::GetMD5FromString(text, output)) {
    return L"<false>";
  }
  EXPECT_EQ(L'#', output[kDigestElements]) << "written past the digest";
  return output;
}

std::string Md5OfFile(const std::string& name) {
  char output[kDigestElements + 1];
  std::fill(std::begin(output), std::end(output), '#');
  if (!Pro::GetMD5FromFile(name.c_str(), output)) {
    return "<false>";
  }
  EXPECT_EQ('#', output[kDigestElements]) << "written past the digest";
  return output;
}

std::wstring Md5OfFile(const std::wstring& name) {
  wchar_t output[kDigestElements + 1];
  std::fill(std::begin(output), std::end(output), L'#');
  if (!Pro::GetMD5FromFile(name.c_str(), output)) {
    return L"<false>";
  }
  EXPECT_EQ(L'#', output[kDigestElements]) << "written past the digest";
  return output;
}

// The digest of no bytes at all. It applies to an empty text; an empty file gives "" instead.
const char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

// The last text has 80 characters, one full 64-byte block and 16 bytes more, so state has to carry
// over between blocks.
TEST(GetMD5FromString, KnownDigestsInBothForms) {
  struct Case {
    std::string text;
    std::string digest;
  };
  const Case cases[] = {
      {"", kEmptyDigest},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},  // more than one 64-byte block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.digest, Md5OfText(c.text.c_str()));
    EXPECT_EQ(Widen(c.digest), Md5OfText(Widen(c.text).c_str()));
  }
}

// The wide text is converted to the system code page before hashing, so the digest depends on the
// machine. The mixed text needs no fixed digest: whatever the conversion makes of it, hashing the
// converted bytes directly must give the same result.
TEST(GetMD5FromString, WideFormHashesTheAnsiBytes) {
  const std::wstring chinese = L"\u4E2D\u6587";
  // 936: the GBK bytes D6 D0 CE C4; 1252: the default characters "??".
  const std::string expected = GetACP() == 936 ? "bcce109775e8e1972e9f5fcda3e12895"
                                               : "ea03fcb8c47822bce772cf6c07d0ebbb";
  EXPECT_EQ(Widen(expected), Md5OfText(chinese.c_str()));
  EXPECT_EQ(expected, Md5OfText(ToAnsi(chinese).c_str()));
  const std::wstring mixed = L"Caf\u00E9 \u4E2D\u6587 \u00FC";
  EXPECT_EQ(Widen(Md5OfText(ToAnsi(mixed).c_str())), Md5OfText(mixed.c_str()));
}

TEST(Digests, NullArgumentsAreRefusedWithoutWriting) {
  // This initialiser sets element 0 to '#' and the rest to zero. Element 0 is the one checked at
  // the end.
  char narrow[kDigestElements] = {'#'};
  wchar_t wide[kDigestElements] = {L'#'};
  EXPECT_FALSE(Pro::GetMD5FromString(static_cast<const char*>(nullptr), narrow));
  EXPECT_FALSE(Pro::GetMD5FromString("abc", nullptr));
  EXPECT_FALSE(Pro::GetMD5FromString(static_cast<const wchar_t*>(nullptr), wide));
  EXPECT_FALSE(Pro::GetMD5FromString(L"abc", nullptr));
  EXPECT_FALSE(Pro::GetMD5FromFile(static_cast<const char*>(nullptr), narrow));
  EXPECT_FALSE(Pro::GetMD5FromFile("C:\\x", nullptr));
  EXPECT_FALSE(Pro::GetMD5FromFile(static_cast<const wchar_t*>(nullptr), wide));
  EXPECT_FALSE(Pro::GetMD5FromFile(L"C:\\x", nullptr));
  EXPECT_EQ('#', narrow[0]);
  EXPECT_EQ(L'#', wide[0]);
}

class FileDigestTest : public ::testing::Test {
 protected:
  // The digest through both forms, which must agree.
  std::string Digest(const std::wstring& path) {
    // The wide form can express any name and serves as the reference. The narrow form is compared
    // only if the path survives conversion to the code page, since otherwise it would name a
    // different file.
    const std::wstring wide = Md5OfFile(path);
    bool lossless = false;
    const std::string ansiPath = ToAnsi(path, &lossless);
    if (lossless) {
      EXPECT_EQ(wide, Widen(Md5OfFile(ansiPath)));
    }
    return std::string(wide.begin(), wide.end());
  }

  TempFolder root;
};

TEST_F(FileDigestTest, SameDigestAsTheTextOfTheSameBytes) {
  const std::wstring path = root / L"abc.txt";
  ASSERT_TRUE(WriteBytes(path, "abc"));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Digest(path));

  // A name outside many code pages. The digest must depend on the content and not on the name.
  const std::wstring chinese = root / L"\u6587\u4EF6.txt";
  const std::string text = "The quick brown fox jumps over the lazy dog";
  ASSERT_TRUE(WriteBytes(chinese, text));
  EXPECT_EQ(Md5OfText(text.c_str()), Digest(chinese));
}

TEST_F(FileDigestTest, LargeFileIsHashedWhole) {
  // Larger than any read piece and not a multiple of one; no zero byte, so
  // the same bytes can be hashed as a text.
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  unsigned int seed = 12345;
  for (char& b : bytes) {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same bytes on each run.
    seed = seed * 1103515245u + 12345u;
    // The remainder lies in 0 to 254, so the byte lies in 1 to 255. One zero would end the text
    // form early, and the two digests would cover different lengths.
    b = static_cast<char>(1 + (seed >> 16) % 255);
  }
  const std::wstring path = root / L"large.bin";
  ASSERT_TRUE(WriteBytes(path, bytes));
  EXPECT_EQ(Md5OfText(bytes.c_str()), Digest(path));
}

// The empty result means the call succeeded and wrote an empty text; a refusal would have come
// back as "<false>".
TEST_F(FileDigestTest, MissingOrEmptyFileGivesAnEmptyText) {
  ASSERT_TRUE(WriteBytes(root / L"empty.txt", ""));
  EXPECT_EQ("", Digest(root / L"empty.txt"));
  EXPECT_EQ("", Digest(root / L"missing.txt"));
  EXPECT_EQ("", Digest(root.path()));  // a folder is not a file
}

TEST_F(FileDigestTest, SizesBeyondTheSigned32BitRangeGiveAnEmptyText) {
  // Sparse files: only their sizes matter.
  const unsigned long long sizes[] = {0x80000000ull, 0x100000003ull};
  for (unsigned long long size : sizes) {
    SCOPED_TRACE(size);
    const std::wstring path = root / (L"sparse" + std::to_wstring(size));
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile extends the file to the pointer without any data being written. The outcome is
    // kept in a variable so that the handle is closed before the assertion can return; it was
    // opened without sharing, and Digest could not open the file while it is held.
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized);
    EXPECT_EQ("", Digest(path));
    // Removed at once, so that the two large files do not take up disk space together.
    DeleteFileW(path.c_str());
  }
}

TEST_F(FileDigestTest, AnsiNamesMustFitThePathLimit) {
  // 259 characters and the terminator fit the 260-unit limit: the missing
  // file gives an empty text; one more character is refused.
  const std::string fits = "C:\\" + std::string(256, 'a');
  EXPECT_EQ("", Md5OfFile(fits));
  EXPECT_EQ("<false>", Md5OfFile(fits + "a"));
}

// Both threads hash different texts at the same time, so a digest or work area shared between
// calls would soon give one thread the other's result. The many repetitions make an overlap
// likely.
TEST(Digests, ThreadsDoNotSeeEachOthersDigests) {
  auto hashRepeatedly = [](const char* text, const char* digest, int* wrong) {
    for (int i = 0; i < 200000; ++i) {
      *wrong += Md5OfText(text) == digest ? 0 : 1;
    }
  };
  // One counter per thread, read after both joins, so the counting itself needs no lock.
  int wrongA = 0;
  int wrongB = 0;
  std::thread a(hashRepeatedly, "abc", "900150983cd24fb0d6963f7d28e17f72", &wrongA);
  std::thread b(hashRepeatedly, "", kEmptyDigest, &wrongB);
  a.join();
  b.join();
  EXPECT_EQ(0, wrongA);
  EXPECT_EQ(0, wrongB);
}

}  // namespace
