// Conversions between UTF-16 and 8-bit code-page text. Each asks the platform
// for the exact size first, so a buffer that is too small is refused before
// anything is written.
#include "util/CStringAndFilePro.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Converts source from one code page to another through UTF-16. A refused
// first step leaves the wide text empty; a refused second step writes nothing.
bool ConvertThroughWide(const char* source, char* output, int outputBytes,
                        unsigned int sourceCodePage, unsigned int targetCodePage) {
  const int wideUnits = MultiByteToWideChar(sourceCodePage, 0, source, -1, nullptr, 0);
  // One unit more than needed, so the text is terminated even when the
  // platform refused the source. Throws std::bad_alloc.
  const size_t units = static_cast<size_t>(wideUnits > 0 ? wideUnits : 0) + 1;
  const std::unique_ptr<wchar_t[]> wide(new wchar_t[units]);
  const int converted =
      wideUnits > 0 ? MultiByteToWideChar(sourceCodePage, 0, source, -1, wide.get(), wideUnits)
                    : 0;
  // Zeros wherever the conversion wrote nothing, as if zero-filled first;
  // filling the whole buffer up front would write a large text twice.
  std::fill(wide.get() + converted, wide.get() + units, L'\0');
  const int bytes =
      WideCharToMultiByte(targetCodePage, 0, wide.get(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes > outputBytes) {
    return false;
  }
  if (bytes > 0) {
    WideCharToMultiByte(targetCodePage, 0, wide.get(), -1, output, bytes, nullptr, nullptr);
  }
  return true;
}

// UTF-8 text is converted in pieces of about this many bytes, each cut before
// a byte that starts a character, so that the wide text of a large text
// needs no buffer of its own size: a whole-text buffer costs a page fault for
// every page the first time it is written, more than the conversion itself.
constexpr size_t kUtf8PieceBytes = 32 * 1024;

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The end of the piece that starts at `start`: before the lead byte of the
// character in which the piece's nominal end falls. A sequence stays whole,
// so each piece decodes exactly as it does within the whole text.
const char* Utf8PieceEnd(const char* start, const char* end) {
  if (static_cast<size_t>(end - start) <= kUtf8PieceBytes) return end;
  const char* cut = start + kUtf8PieceBytes;
  // A character is at most four bytes; a longer run of continuation bytes is
  // invalid anyway and each of its bytes decodes on its own.
  for (int back = 0; back < 3 && IsUtf8Continuation(*cut); ++back) --cut;
  return cut;
}

// UTF-8 to the active ANSI code page (a single- or double-byte code page, so
// without shift states), piece by piece through a small wide buffer: first
// the pieces' sizes are added up, then, if the whole text fits, each piece is
// converted into its place. Same result as converting the whole text at once.
bool Utf8ToAnsiInPieces(const char* source, char* output, int outputBytes) {
  const char* const end = source + std::strlen(source);
  // Wide units of a piece never outnumber its bytes. Throws std::bad_alloc.
  const std::unique_ptr<wchar_t[]> wide(new wchar_t[kUtf8PieceBytes + 4]);
  auto widen = [&](const char* from, const char* to) {
    return MultiByteToWideChar(CP_UTF8, 0, from, static_cast<int>(to - from), wide.get(),
                               static_cast<int>(kUtf8PieceBytes + 4));
  };
  long long needed = 1;  // the terminator
  for (const char* piece = source; piece < end;) {
    const char* pieceEnd = Utf8PieceEnd(piece, end);
    const int units = widen(piece, pieceEnd);
    needed += WideCharToMultiByte(CP_ACP, 0, wide.get(), units, nullptr, 0, nullptr, nullptr);
    piece = pieceEnd;
  }
  if (needed > outputBytes) {
    return false;
  }
  char* out = output;
  for (const char* piece = source; piece < end;) {
    const char* pieceEnd = Utf8PieceEnd(piece, end);
    const int units = widen(piece, pieceEnd);
    const int room = static_cast<int>(output + (needed - 1) - out);
    if (room <= 0) {
      break;  // a room of 0 would make the platform report a size instead
    }
    out += WideCharToMultiByte(CP_ACP, 0, wide.get(), units, out, room, nullptr, nullptr);
    piece = pieceEnd;
  }
  *out = '\0';
  return true;
}

}  // namespace

int CStringAndFilePro::ConvertWChar2Char(const wchar_t* source, char* output, int outputBytes,
                                         unsigned int codePage) {
  const int bytes = WideCharToMultiByte(codePage, 0, source, -1, nullptr, 0, nullptr, nullptr);
  if (bytes > outputBytes) {
    return 1;
  }
  if (bytes > 0) {
    WideCharToMultiByte(codePage, 0, source, -1, output, bytes, nullptr, nullptr);
  }
  return 0;
}

int CStringAndFilePro::ConvertChar2WChar(const char* source, wchar_t* output, int outputUnits,
                                         unsigned int codePage) {
  const int units = MultiByteToWideChar(codePage, 0, source, -1, nullptr, 0);
  if (units > outputUnits) {
    return 1;
  }
  if (units > 0) {
    MultiByteToWideChar(codePage, 0, source, -1, output, units);
  }
  return 0;
}

bool CStringAndFilePro::GBK2UTF8(const char* source, char* output, int outputBytes) {
  return ConvertThroughWide(source, output, outputBytes, CP_ACP, CP_UTF8);
}

bool CStringAndFilePro::UTF82GBK(const char* source, char* output, int outputBytes) {
  if (source == nullptr) {
    return ConvertThroughWide(source, output, outputBytes, CP_UTF8, CP_ACP);
  }
  return Utf8ToAnsiInPieces(source, output, outputBytes);
}

bool CStringAndFilePro::ConvertACP(char* source, char* output, int outputBytes,
                                   unsigned int sourceCodePage, unsigned int targetCodePage) {
  return ConvertThroughWide(source, output, outputBytes, sourceCodePage, targetCodePage);
}
