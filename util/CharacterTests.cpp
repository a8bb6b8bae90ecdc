// Digit and letter tests on code units; no locale is consulted.
#include "util/CStringAndFilePro.h"

namespace {

template <typename Char>
bool AllDigits(const Char* text) {
  for (; *text != 0; ++text) {
    if (*text < Char('0') || *text > Char('9')) {
      return false;
    }
  }
  return true;
}

template <typename Char>
bool Contains(const Char* set, Char c) {
  for (; *set != 0; ++set) {
    if (*set == c) {
      return true;
    }
  }
  return false;
}

template <typename Char>
bool AllLetters(const Char* text, const Char* allowed) {
  for (; *text != 0; ++text) {
    const Char c = *text;
    const bool letter = (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
    if (!letter && !Contains(allowed, c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CStringAndFilePro::IsNumber(const char* text) { return AllDigits(text); }

bool CStringAndFilePro::IsNumber(const wchar_t* text) { return AllDigits(text); }

bool CStringAndFilePro::IsLetters(const char* text, const char* allowed) {
  return AllLetters(text, allowed);
}

bool CStringAndFilePro::IsLetters(const wchar_t* text, const wchar_t* allowed) {
  return AllLetters(text, allowed);
}
