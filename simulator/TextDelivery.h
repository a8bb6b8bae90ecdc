// How the SDK writes a text into a caller's buffer, whose capacity it knows
// only from its own conventions.
#pragma once

#include <string>

// Cut to capacity - 1 characters and terminated. With `unterminated` (the
// kQelSimUnterminatedTexts misbehaviour) the whole capacity is filled with
// 'X' and no terminator written, whatever the text. A null buffer is skipped.
void DeliverText(wchar_t* buffer, int capacity, const std::wstring& text, bool unterminated);
