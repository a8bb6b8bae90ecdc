// The texts of the operation log: the message formatter and the method names
// that lines carry.
#pragma once

#include <string>

// printf-style formatting of a wide format (%s a wide text, %d an int) into a
// string of exactly the formatted length; no limit on the length. A null
// format, or one that formats to nothing or fails, gives an empty string. A
// null text given for %s is written as "(null)". Page texts only ever enter
// as arguments, never as the format.
std::wstring FormatText(const wchar_t* format, ...);
// The same into *text, whose memory is used again when it fits; no
// argument may be *text's own characters.
void FormatTextInto(std::wstring* text, const wchar_t* format, ...);

// "ScriptablePluginObject::StartDevice" gives "StartDevice": the text after
// the first "::". A name without one is returned whole.
std::wstring GetShortMethodName(std::wstring qualifiedName);

// The text of one log line: the method name, the full-width colon and the
// message (each up to its first zero).
std::wstring MakeLogLine(const std::wstring& methodName, const std::wstring& message);
// The same into *line, whose memory is used again when it fits.
void MakeLogLine(const std::wstring& methodName, const std::wstring& message, std::wstring* line);
