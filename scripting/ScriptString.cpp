#include "scripting/ScriptString.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "plugin/BrowserFuncs.h"
#include "util/CStringAndFilePro.h"

bool MakeScriptString(const std::wstring& text, NPVariant* result) {
  // Every UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair four
  // for two units).
  const size_t capacity = text.size() * 3 + 1;
  if (capacity > 0x7FFFFFFF) return false;
  std::unique_ptr<char[]> utf8(new (std::nothrow) char[capacity]());
  if (!utf8) return false;
  if (CStringAndFilePro::ConvertWChar2Char(text.c_str(), utf8.get(), static_cast<int>(capacity),
                                           CP_UTF8) != 0)
    return false;
  const uint32_t length = static_cast<uint32_t>(std::strlen(utf8.get()));
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(length + 1));
  if (block == nullptr) return false;
  std::memcpy(block, utf8.get(), length + 1);
  STRINGN_TO_NPVARIANT(block, length, *result);  // the browser frees the block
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
