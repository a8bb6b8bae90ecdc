// Calls a few members of CStringAndFilePro through npVistrel.dll and exits
// with 1 on the first wrong result.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "CStringAndFilePro.h"

namespace {

bool Check(bool ok, const char* what) {
  if (!ok) std::printf("wrong: %s\n", what);
  return ok;
}

}  // namespace

int main() {
  char digest[33] = {};
  if (!Check(CStringAndFilePro::GetMD5FromString("abc", digest) &&
                 std::strcmp(digest, "900150983cd24fb0d6963f7d28e17f72") == 0,
             "MD5 of \"abc\""))
    return 1;

  // UTF-8 "é中" to UTF-16.
  wchar_t wide[8] = {};
  if (!Check(CStringAndFilePro::ConvertChar2WChar("\xC3\xA9\xE4\xB8\xAD", wide, 8, CP_UTF8) == 0 &&
                 std::wcscmp(wide, L"\u00E9\u4E2D") == 0,
             "UTF-8 to UTF-16"))
    return 1;

  // An object of the class: constructor, members and destructor from the DLL.
  CStringAndFilePro pro;
  char piece[16] = {};
  if (!Check(pro.SpliteString("jpg,rts,pdf", ',') == 3 && pro.GetSplitedString(1, piece) == 0 &&
                 std::strcmp(piece, "rts") == 0,
             "second piece of \"jpg,rts,pdf\""))
    return 1;

  std::printf("CStringAndFilePro works from the installed package\n");
  return 0;
}
