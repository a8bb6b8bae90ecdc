// Page strings as the commands' wide texts: the platform's reading of the
// browser's bytes, whatever they hold, also into the memory of the last.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scripting/ScriptString.h"

namespace {

// What the platform makes of the bytes, copied out and terminated.
std::wstring PlatformReading(const std::string& bytes) {
  const std::string terminated = bytes + '\0';
  std::vector<wchar_t> wide(bytes.size() + 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, terminated.data(), -1, wide.data(),
                      static_cast<int>(wide.size()));
  return wide.data();
}

std::string Shown(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : bytes) shown += std::string(" ") + kHex[c >> 4] + kHex[c & 15];
  return shown;
}

TEST(ScriptStringTest, PageStringsAreThePlatformsReadingOfTheirBytes) {
  std::vector<std::string> texts = {
      "",
      "C:\\counter\\page.jpg",
      u8"\u626B\u63CF\u4EF6 \u00E9 \U0001D11E",
      std::string(9, 'a'),
      "\xED\xA0\x80",  // a surrogate, as a page's lone one arrives
      "ab\xE4\xB8",     // cut short at the end
      std::string("ab\0cd", 5),
      "\xC0\xAF",
      "\xF4\x90\x80\x80",
      std::string("\xF4\xF4\0\xEF", 4),
  };
  // Random bytes, most of them the ones that start or go on a sequence.
  const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE4,
                                0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F, 0x90, 0x8F};
  unsigned seed = 5;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    seed = seed * 1664525u + 1013904223u;
    for (unsigned n = (seed >> 8) % 12; n > 0; --n) {
      seed = seed * 1664525u + 1013904223u;
      text += static_cast<char>(pool[(seed >> 16) % sizeof pool]);
    }
    texts.push_back(text);
  }
  // One position's buffer from call to call: larger and smaller texts.
  std::unique_ptr<wchar_t[]> text;
  StoredTextBuffer stored;
  for (const std::string& bytes : texts) {
    NPString string = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    ASSERT_TRUE(StoreWideText(string, &text, &stored)) << Shown(bytes);
    ASSERT_EQ(stored.address, text.get());
    ASSERT_GE(stored.units, bytes.size() + 1);
    EXPECT_EQ(std::wstring(text.get()), PlatformReading(bytes)) << Shown(bytes);
  }
}

// Other code may put a buffer of its own in the text (the site lock, a
// path's full form): that one is never written into.
TEST(ScriptStringTest, ABufferPutThereByOthersIsReplaced) {
  std::unique_ptr<wchar_t[]> text;
  StoredTextBuffer stored;
  const std::string longer(64, 'p');
  NPString string = {longer.data(), static_cast<uint32_t>(longer.size())};
  ASSERT_TRUE(StoreWideText(string, &text, &stored));
  text.reset(new wchar_t[2]{L'x', L'\0'});
  const wchar_t* const theirs = text.get();
  string.UTF8Length = 40;
  ASSERT_TRUE(StoreWideText(string, &text, &stored));
  EXPECT_NE(text.get(), theirs);
  EXPECT_EQ(std::wstring(text.get()), std::wstring(40, L'p'));
}

}  // namespace
