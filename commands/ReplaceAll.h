// Replacing every occurrence of a text in another.
#pragma once

#include <string>

// The text with every occurrence of `from` replaced by `to`, in one pass over
// the text (time linear in its length for given `from` and `to`).
//
// While `to` is shorter than `from` (the CR LF removal of EncodeBase64, with
// an empty `to`), the result is that of replacing the leftmost occurrence
// again and again, searching from the start each time, until none is left:
// occurrences that only form once another has gone are replaced too
// ("\r\r\n\n" without CR LF is the empty text). That repetition ends because
// every step shortens the text. A `to` at least as long as `from` could keep
// it going (for ever when `to` holds `from`), so then each occurrence in the
// given text is replaced once, left to right without overlapping, and the
// replacement texts are not searched again ("a" with "a" as "aa" is "aa").
// An empty `from` leaves the text as it is.
std::wstring ReplaceAll(std::wstring text, std::wstring from, std::wstring to);
