#include "commands/ReplaceAll.h"

#include <vector>

namespace {

// The repeated leftmost replacement as a single left-to-right pass. The text
// written so far never holds an occurrence of `from`: the first occurrence
// to complete while characters are appended is the leftmost one of the whole
// text, and it can only end at the character just appended. It is replaced
// there, and the characters of `to` are appended again as if they were next
// in the text, since they may complete an occurrence with what precedes
// them. The written text grows no faster than the text is read (to is
// shorter than from), so it is built in place at the front of the text.
void ReplaceShrinking(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  const size_t length = from.size();
  const wchar_t last = from.back();
  // Positions in `to` of replacement texts still being appended, the
  // innermost last: an occurrence that `to` completes starts another `to`
  // before the rest of the one in hand.
  std::vector<size_t> pending;
  size_t read = 0;
  size_t written = 0;
  for (;;) {
    wchar_t c;
    if (!pending.empty()) {
      size_t& next = pending.back();
      if (next == to.size()) {
        pending.pop_back();
        continue;
      }
      c = to[next++];
    } else if (read < text.size()) {
      c = text[read++];
    } else {
      break;
    }
    text[written++] = c;
    if (c == last && written >= length && text.compare(written - length, length, from) == 0) {
      written -= length;
      if (!to.empty()) pending.push_back(0);
    }
  }
  text.resize(written);
}

std::wstring ReplaceOnce(const std::wstring& text, const std::wstring& from,
                         const std::wstring& to) {
  std::wstring result;
  size_t start = 0;
  for (size_t found; (found = text.find(from, start)) != std::wstring::npos;
       start = found + from.size()) {
    result.append(text, start, found - start);
    result += to;
  }
  result.append(text, start, std::wstring::npos);
  return result;
}

}  // namespace

std::wstring ReplaceAll(std::wstring text, std::wstring from, std::wstring to) {
  if (from.empty() || text.size() < from.size()) return text;
  if (to.size() < from.size()) {
    ReplaceShrinking(text, from, to);
    return text;
  }
  return ReplaceOnce(text, from, to);
}
