// Where a full path really leads: its existing part as the file system has
// it (links and junctions followed, short names long). Resolving costs a
// file open and queries of the file system each time, and a page passes
// the same paths in the same few folders call after call, so resolutions
// are kept for kResolvedFolderKeepMs: a link or junction made, changed or
// removed is seen from then on at the latest.
#pragma once

#include <string>

namespace policy {

constexpr unsigned long kResolvedFolderKeepMs = 2000;

bool IsPathSeparator(wchar_t c);
// Where the root of a full path ends: after "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& full);

// `full` with its existing part resolved; the part that does not exist yet
// is appended as given. The folders on the way are resolved through the
// kept resolutions; a file that is itself a link is resolved every time.
std::wstring ResolvedPath(const std::wstring& full);

// ResolvedPath(full) in upper case, for comparing, the whole of it kept for
// kResolvedFolderKeepMs: a page passes the same paths call after call, and
// the policy's folders are looked at for every one.
std::wstring ResolvedForComparison(const std::wstring& full);

// Forgets the kept resolutions (for tests that change links).
void ForgetResolvedFolders();

}  // namespace policy
