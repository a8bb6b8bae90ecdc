// The camera's words are drawn with a font that has their letters, whatever
// the system's code page: on a Chinese system the default character set
// picks a font whose Latin letters are missing (empty boxes).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/LatinFont.h"

namespace {

// How many characters of text the font has no glyph for.
int MissingGlyphs(HFONT font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<WORD> glyphs(text.size());
  const DWORD done = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()),
                                      glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  DeleteDC(dc);
  if (done == GDI_ERROR) return static_cast<int>(text.size());
  int missing = 0;
  for (WORD glyph : glyphs) missing += glyph == 0xFFFF ? 1 : 0;
  return missing;
}

TEST(LatinFont, HasEveryLetterOfTheCamerasWords) {
  for (bool bold : {false, true}) {
    HFONT font = CreateLatinFont(24, bold);
    ASSERT_NE(font, nullptr);
    for (const wchar_t* words : {L"SAMPLE DOCUMENT", L"Virtual document camera - test page",
                                 L"QEL", L"Video stopped", L"0123456789:"})
      EXPECT_EQ(MissingGlyphs(font, words), 0) << "code page " << GetACP() << ": " << words;
    DeleteObject(font);
  }
}

}  // namespace
