// The splitter and the class's only state: two class-wide piece lists, one
// per text width, shared by every object. Destroying any object empties both.
#include "util/CStringAndFilePro.h"

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> WidePieceList;
std::vector<std::string> NarrowPieceList;

// An object of the class that is itself a static of the library may be
// destroyed after the lists when the library unloads; it must not touch them
// then. The flag is constant-initialised and never destroyed.
bool pieceListsAlive = true;
struct PieceListsGuard {
  ~PieceListsGuard() { pieceListsAlive = false; }
} pieceListsGuard;  // defined after the lists, so destroyed before them

template <typename Char>
unsigned int Split(std::vector<std::basic_string<Char>>& pieces, const Char* text,
                   Char separator) {
  if (*text == 0) {
    return 0;  // the previous pieces stay readable
  }
  pieces.clear();
  try {
    const Char* start = text;
    for (const Char* p = text;; ++p) {
      if (*p == 0 || *p == separator) {
        pieces.emplace_back(start, p);
        if (*p == 0) {
          break;
        }
        start = p + 1;
      }
    }
  } catch (...) {
    // Out of memory: a partial list would be mistaken for the whole text.
    pieces.clear();
    return 0;
  }
  return static_cast<unsigned int>(pieces.size());
}

template <typename Char>
int CopyPiece(const std::vector<std::basic_string<Char>>& pieces, unsigned int index,
              Char* output) {
  if (index >= pieces.size()) {
    return 2;
  }
  const std::basic_string<Char>& piece = pieces[index];
  piece.copy(output, piece.size());
  output[piece.size()] = 0;
  return 0;
}

}  // namespace

CStringAndFilePro::CStringAndFilePro() = default;

CStringAndFilePro::CStringAndFilePro(const CStringAndFilePro&) {}

CStringAndFilePro::~CStringAndFilePro() {
  if (pieceListsAlive) {
    WidePieceList.clear();
    NarrowPieceList.clear();
  }
}

CStringAndFilePro& CStringAndFilePro::operator=(const CStringAndFilePro&) { return *this; }

unsigned int CStringAndFilePro::SpliteString(const char* text, char separator) {
  return Split(NarrowPieceList, text, separator);
}

unsigned int CStringAndFilePro::SpliteString(const wchar_t* text, char separator) {
  // A signed widening: bytes 0x80-0xFF stand for U+FF80-U+FFFF.
  const wchar_t wideSeparator = static_cast<wchar_t>(static_cast<signed char>(separator));
  return Split(WidePieceList, text, wideSeparator);
}

int CStringAndFilePro::GetSplitedString(unsigned int index, char* output) {
  return CopyPiece(NarrowPieceList, index, output);
}

int CStringAndFilePro::GetSplitedString(unsigned int index, wchar_t* output) {
  return CopyPiece(WidePieceList, index, output);
}
