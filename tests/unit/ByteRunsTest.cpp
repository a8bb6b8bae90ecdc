// The passes over the SDK's large texts, each kind of code against the plain
// way: the CR LF removal against the repeated leftmost replacement, the
// length and ASCII check against a byte loop, at every place within and
// across the sixteen-byte steps.
#include "commands/ByteRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RepeatedReplacement.h"

namespace {

using testing_util::RandomTexts;
using testing_util::ReplaceLeftmostUntilNone;
using testing_util::Visible;

struct Paths {
  const char* name;
  size_t (*removeCrLf)(char*, size_t);
  size_t (*asciiLength)(const char*, size_t, bool*);
};

std::vector<Paths> AllPaths() {
  std::vector<Paths> paths = {{"portable", byte_runs::RemoveCrLfPairsPortable,
                               byte_runs::AsciiTextLengthPortable},
                              {"chosen", RemoveCrLfPairs, AsciiTextLength}};
  if (byte_runs::ProcessorHasSse2())
    paths.push_back({"sse2", byte_runs::RemoveCrLfPairsSse2, byte_runs::AsciiTextLengthSse2});
  return paths;
}

std::string RemovedTheSlowWay(const std::string& text) {
  const std::wstring wide(text.begin(), text.end());
  const std::wstring removed = ReplaceLeftmostUntilNone(wide, L"\r\n", L"");
  return std::string(removed.begin(), removed.end());
}

// The text in a buffer with guard bytes after it: nothing past the text may
// be written.
std::string RemovedInPlace(const Paths& path, const std::string& text) {
  std::string buffer = text + std::string(32, '#');
  const size_t size = path.removeCrLf(&buffer[0], text.size());
  EXPECT_EQ(buffer.substr(text.size()), std::string(32, '#')) << path.name << " wrote past the text";
  return buffer.substr(0, size);
}

TEST(ByteRunsTest, CrLfRemovalGivesTheRepeatedLeftmostReplacement) {
  std::vector<std::string> texts = {"", "\r\r\n\n", "\r\n\r\n", "\n\r\n\r", "\r\r\n", "\r\n\n",
                                    std::string(40, '\r') + std::string(40, '\n')};
  for (const std::string& t : RandomTexts(std::string("\r\nAB"), 3000, 90, 11)) texts.push_back(t);
  // Sparse line breaks: long runs between them, in and across the steps.
  for (const std::string& t : RandomTexts(std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"), 1000, 200, 12))
    texts.push_back(t);
  for (const Paths& path : AllPaths())
    for (const std::string& text : texts)
      ASSERT_EQ(RemovedInPlace(path, text), RemovedTheSlowWay(text)) << path.name << ": " << Visible(text);
}

TEST(ByteRunsTest, Base64LinesBecomeOneLine) {
  std::string lines;
  std::string line;
  for (int i = 0; i < 5000; ++i) {
    const char c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    line += c;
    lines += c;
    if (i % 76 == 75) lines += "\r\n";
  }
  lines += "==";
  line += "==";
  for (const Paths& path : AllPaths()) EXPECT_EQ(RemovedInPlace(path, lines), line) << path.name;
}

TEST(ByteRunsTest, AsciiLengthEndsAtTheFirstZeroAndSeesOnlyTheBytesBeforeIt) {
  for (const Paths& path : AllPaths()) {
    for (size_t size : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
      for (size_t zeroAt = 0; zeroAt <= size; ++zeroAt) {
        // zeroAt == size: no zero among the first `size` bytes (one follows).
        std::string text(size, 'A');
        text += std::string(20, 'B');
        if (zeroAt < size) text[zeroAt] = '\0';
        for (size_t highAt : {size_t(0), zeroAt / 2, zeroAt, zeroAt + 1, size + 1}) {
          std::string t = text;
          if (highAt < t.size()) t[highAt] = static_cast<char>(0xC3);
          size_t expectedLength = 0;
          bool expectedAscii = true;
          while (expectedLength < size && t[expectedLength] != '\0') {
            if (static_cast<unsigned char>(t[expectedLength]) >= 0x80) expectedAscii = false;
            ++expectedLength;
          }
          bool ascii = !expectedAscii;
          EXPECT_EQ(path.asciiLength(t.data(), size, &ascii), expectedLength)
              << path.name << " size " << size << " zero at " << zeroAt << " high at " << highAt;
          EXPECT_EQ(ascii, expectedAscii)
              << path.name << " size " << size << " zero at " << zeroAt << " high at " << highAt;
        }
      }
    }
  }
}

}  // namespace
