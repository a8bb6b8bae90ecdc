// JSON string values: what must be escaped is, nothing else changes.
#include <gtest/gtest.h>

#include <string>

#include "commands/JsonText.h"
#include "host/TextUtf8.h"
#include "commands/SdkText.h"

namespace {

TEST(JsonTextTest, EscapesQuotesBackslashesAndControlCharactersOnly) {
  struct Case {
    std::wstring value;
    std::wstring json;
  };
  const Case cases[] = {
      {L"", L""},
      {L"张三 SMITH,JOHN 640*480 /{}[]:'", L"张三 SMITH,JOHN 640*480 /{}[]:'"},
      {L"a\"b", L"a\\\"b"},
      {L"C:\\x\\y", L"C:\\\\x\\\\y"},
      {L"\r\n\t\b\f", L"\\r\\n\\t\\b\\f"},
      {std::wstring(L"\x01\x1f", 2) + L"\x7f", L"\\u0001\\u001f\x7f"},
      {L"\U00020000\u2028", L"\U00020000\u2028"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonText(c.value), c.json) << c.json;
  std::wstring json = L"x";
  // A null text appends nothing and leaves what is already there.
  AppendJsonText(json, static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(json, L"x");
}

// The page's UTF-8 bytes (a Base64 text from the SDK) escaped by runs give
// the bytes of the escaped wide text.
TEST(JsonTextTest, Utf8BytesAreEscapedAsTheirCharactersAre) {
  std::string every;
  for (int byte = 1; byte < 0x80; ++byte) every += static_cast<char>(byte);
  // The literal is split after each hex escape because B and C are hex digits too: "\x01B" would
  // be read as one escape.
  const std::string texts[] = {
      "", every, "QUJD\r", "\"", "\\", "A\x01" "B\x1f" "C", u8"张三\t\"é\"𠀀",
  };
  for (const std::string& text : texts) {
    const std::wstring wide = host::Utf8ToWide(text);
    std::string expected = host::WideToUtf8(JsonText(wide));
    // The size must be exact, since a caller allocates by it: A, B and C with two control
    // characters between them take 3 + 2 * 6 = 15 bytes.
    ASSERT_EQ(JsonEscapedSize(text.data(), text.size()), expected.size()) << text;
    // The one '#' behind the expected size must survive, so the writer may add neither a
    // terminator nor a stray byte.
    std::string escaped(expected.size() + 1, '#');
    char* const end = PutJsonEscaped(&escaped[0], text.data(), text.size());
    EXPECT_EQ(end - escaped.data(), static_cast<std::ptrdiff_t>(expected.size())) << text;
    EXPECT_EQ(escaped, expected + "#") << text;
  }
}

TEST(SdkTextTest, StopsAtTheTerminatorOrTheBufferEnd) {
  // The z behind the terminator would show in the result if the whole capacity were copied.
  const wchar_t terminated[4] = {L'a', L'b', L'\0', L'z'};
  const wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(SdkText(terminated, 4), L"ab");
  EXPECT_EQ(SdkText(unterminated, 3), L"abc");
  EXPECT_EQ(SdkText(nullptr, 3), L"");
}

}  // namespace
