// JSON string values for the commands' JSON results.
#pragma once

#include <string>

// Appends value as the inside of a JSON string: quotation mark, backslash and
// the control characters below U+0020 are escaped, everything else is copied
// as it is. Values from the SDK or a card may hold any character; unescaped,
// a quotation mark in a printed QR code could add members to the result that
// the page reads. A null value appends nothing.
void AppendJsonText(std::wstring& json, const wchar_t* value);
void AppendJsonText(std::wstring& json, const std::wstring& value);

// The value escaped as AppendJsonText does it.
std::wstring JsonText(const std::wstring& value);

// UTF-8 bytes escaped as AppendJsonText escapes their characters (a byte of
// a multi-byte character is never escaped): the size they take, and writing
// them at out, which returns the end of what was written.
size_t JsonEscapedSize(const char* bytes, size_t size);
char* PutJsonEscaped(char* out, const char* bytes, size_t size);
