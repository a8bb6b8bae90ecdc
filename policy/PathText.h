// What a path's text says by itself, with no file system asked: the
// separators, the UNC form, where the root ends, and the upper case that
// paths are compared in.
#pragma once

#include <cstddef>
#include <string>

namespace policy {

bool IsPathSeparator(wchar_t c);
// "\\server\share..." (either slash).
bool IsUncPath(const std::wstring& path);
// Where the root of a full path ends: after "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& full);
// Paths compare without case.
std::wstring UpperPath(std::wstring path);

}  // namespace policy
