#include "scripting/ScriptString.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "npapi/BrowserFuncs.h"
#include "util/CStringAndFilePro.h"

namespace {

// Well-formed UTF-8 (shortest forms, no surrogates, nothing beyond
// U+10FFFF) without a zero byte, decoded into out, which has room for as
// many units as there are bytes; the units written, or -1 for any other
// bytes. Such text decodes alike with its length given or up to an added
// terminator; for anything else the platform's decoder acts at the end of
// the text and around a zero byte in ways of its own, which only the
// platform's conversion of a terminated copy reproduces.
int DecodePlainUtf8(const char* bytes, size_t size, wchar_t* out) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = p + size;
  wchar_t* const start = out;
  while (p < end) {
    // Four ASCII bytes at a time, none of them zero.
    if (end - p >= 4) {
      uint32_t word;
      std::memcpy(&word, p, 4);
      if ((word & 0x80808080u) == 0 && ((word - 0x01010101u) & ~word & 0x80808080u) == 0) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = p[3];
        out += 4;
        p += 4;
        continue;
      }
    }
    const unsigned lead = *p;
    if (lead == 0) return -1;
    if (lead < 0x80) {
      *out++ = static_cast<wchar_t>(lead);
      ++p;
      continue;
    }
    size_t trail;
    unsigned low = 0x80, high = 0xBF;  // the range of the first trail byte
    unsigned code;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return -1;
    }
    if (static_cast<size_t>(end - p) <= trail || p[1] < low || p[1] > high) return -1;
    for (size_t k = 1; k <= trail; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return -1;
      code = code << 6 | (p[k] & 0x3F);
    }
    p += trail + 1;
    if (code < 0x10000) {
      *out++ = static_cast<wchar_t>(code);
    } else {
      *out++ = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      *out++ = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return static_cast<int>(out - start);
}

void* AllocateScriptMemory(uint32_t size) { return BrowserFuncs.memalloc(size); }
void ReleaseScriptMemory(void* block) { BrowserFuncs.memfree(block); }

const BlockMemory kScriptMemory = {AllocateScriptMemory, ReleaseScriptMemory};

bool HandOver(NPUTF8* block, uint32_t length, NPVariant* result) {
  STRINGN_TO_NPVARIANT(block, length, *result);  // the browser frees it
  return true;
}

}  // namespace

bool MakeScriptString(const std::wstring& text, NPVariant* result) {
  // The UTF-8 text goes straight into a block of exactly its size: a result
  // may be large, and a worst-case buffer (three bytes a unit) with a copy
  // into the block, beside the wide text, would hold six times the result.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;  // beyond the platform's int sizes
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(static_cast<uint32_t>(bytes)));
  if (block == nullptr) return false;
  if (WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, block, bytes, nullptr, nullptr) != bytes) {
    BrowserFuncs.memfree(block);
    return false;
  }
  return HandOver(block, static_cast<uint32_t>(bytes - 1), result);
}

const BlockMemory* ScriptEngineMemory() { return &kScriptMemory; }

bool MakeScriptString(CommandText text, NPVariant* result) {
  if (!text.IsUtf8()) return MakeScriptString(text.wide(), result);
  const size_t size = text.utf8Size();
  if (size >= UINT32_MAX) return false;
  ZeroedBytes& made = text.utf8Block();
  if (made.memory() == &kScriptMemory && made.size() > size) {
    NPUTF8* const block = made.GiveUp();
    block[size] = '\0';
    return HandOver(block, static_cast<uint32_t>(size), result);
  }
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(static_cast<uint32_t>(size + 1)));
  if (block == nullptr) return false;
  std::memcpy(block, text.utf8(), size);
  block[size] = '\0';
  return HandOver(block, static_cast<uint32_t>(size), result);
}

bool StoreWideText(const NPString& string, std::unique_ptr<wchar_t[]>* text,
                   StoredTextBuffer* stored) {
  const uint32_t length = string.UTF8Length;
  if (length >= 0x7FFFFFFF) return false;
  // UTF-8 never takes more UTF-16 units than it has bytes. The buffer of
  // the position's last text is written over when it fits this one (and is
  // not much larger), so that a large text costs no fresh memory.
  const size_t needed = static_cast<size_t>(length) + 1;
  if (!*text || text->get() != stored->address || stored->units < needed ||
      stored->units / 2 > needed) {
    std::unique_ptr<wchar_t[]> fresh(new (std::nothrow) wchar_t[needed]);
    if (!fresh) return false;
    *text = std::move(fresh);
    *stored = {text->get(), needed};
  }
  const int units = DecodePlainUtf8(string.UTF8Characters, length, text->get());
  if (units >= 0) {
    (*text)[static_cast<size_t>(units)] = L'\0';
    return true;
  }
  (*text)[0] = L'\0';
  // The browser's characters are not terminated: copied out first, and
  // converted by the platform, as ever for such text.
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[needed]());
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[needed]());
  if (!bytes || !wide) return false;
  std::memcpy(bytes.get(), string.UTF8Characters, length);
  if (CStringAndFilePro::ConvertChar2WChar(bytes.get(), wide.get(), static_cast<int>(needed),
                                           CP_UTF8) != 0)
    return false;
  *text = std::move(wide);
  *stored = {text->get(), needed};
  return true;
}
