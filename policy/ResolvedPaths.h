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

// A path resolved, and when (GetTickCount) the file system was asked for
// what it is made of: a resolution built on a kept one is as old as that.
struct Resolution {
  std::wstring path;
  unsigned long askedAt = 0;
};

// `full` with its existing part resolved; the part that does not exist yet
// is appended as given. The folders on the way are resolved through the
// kept resolutions; a file that is itself a link is resolved every time.
Resolution ResolvedPath(const std::wstring& full);

// ResolvedPath(full).path in upper case, for comparing, the whole of it kept
// as long as what it was built on: a page passes the same paths call after
// call.
std::wstring ResolvedForComparison(const std::wstring& full);

}  // namespace policy
