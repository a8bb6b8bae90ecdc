#include "scripting/ScriptString.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "plugin/BrowserFuncs.h"
#include "util/CStringAndFilePro.h"

bool MakeScriptString(const std::wstring& text, NPVariant* result) {
  // The UTF-8 text goes straight into a block of exactly its size: a result
  // may be as large as a file's Base64 text, and a worst-case buffer (three
  // bytes a unit) with a copy into the block, beside the wide text, would
  // hold six times the result at once.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;  // beyond the platform's int sizes
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(static_cast<uint32_t>(bytes)));
  if (block == nullptr) return false;
  if (CStringAndFilePro::ConvertWChar2Char(text.c_str(), block, bytes, CP_UTF8) != 0) {
    BrowserFuncs.memfree(block);
    return false;
  }
  STRINGN_TO_NPVARIANT(block, static_cast<uint32_t>(bytes - 1), *result);  // the browser frees it
  return true;
}

std::unique_ptr<wchar_t[]> WideTextOf(const NPString& string) {
  const uint32_t length = string.UTF8Length;
  if (length >= 0x7FFFFFFF) return nullptr;
  // The browser's characters are not terminated: copy them out first.
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[length + 1]());
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[length + 1]());
  if (!bytes || !wide) return nullptr;
  if (length > 0) std::memcpy(bytes.get(), string.UTF8Characters, length);
  // UTF-8 never takes more UTF-16 units than it has bytes.
  if (CStringAndFilePro::ConvertChar2WChar(bytes.get(), wide.get(), static_cast<int>(length + 1),
                                           CP_UTF8) != 0)
    return nullptr;
  return wide;
}
