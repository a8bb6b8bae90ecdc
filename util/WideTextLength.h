// The length of a wide text, four units at a time: a page's text may have
// millions of them (internal: not part of the exported class; header-only,
// so that Scribe.dll takes it without linking anything of the plug-in's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The units before the terminator.
inline size_t WideTextLength(const wchar_t* text) {
  const wchar_t* p = text;
  while ((reinterpret_cast<uintptr_t>(p) & 7) != 0) {
    if (*p == L'\0') return static_cast<size_t>(p - text);
    ++p;
  }
  // An aligned eight-byte read stays within one page: it never touches a
  // page beyond the terminator's.
  for (;; p += 4) {
    uint64_t units;
    std::memcpy(&units, p, sizeof units);
    if (((units - 0x0001000100010001ull) & ~units & 0x8000800080008000ull) != 0) break;
  }
  while (*p != L'\0') ++p;
  return static_cast<size_t>(p - text);
}
