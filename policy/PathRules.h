// The rules a path from a page must pass before the camera SDK sees it.
#pragma once

#include <string>

#include "policy/SiteLock.h"

namespace policy {

struct PathCheck {
  bool allowed = false;
  // The full path the SDK is to be given (when allowed), or that was
  // refused (empty when the text was refused before it had one).
  std::wstring fullPath;
  // Why it was refused, in a few words for the log.
  std::wstring rule;
};

// The folder that relative paths name: "npVistrelCaptures" under the
// user's profile folder (the temporary folder without a profile). Not made
// here.
std::wstring CapturesFolder();

// Why an AllowedFolders entry can hold no path, in a few words ("" when it
// can): a relative folder (it would depend on the browser's current folder),
// a device path, or a character no folder name has.
std::wstring FolderEntryProblem(const std::wstring& folder);

// Checks one path of a page:
// - a relative path is taken as inside the captures folder, never the
//   current folder (the folder is made when a relative path passes);
// - refused: paths with a NUL, device paths (\\.\, \\?\, \??\), alternate data streams,
//   reserved device names (CON, NUL, COM1, ...), network paths (UNC, or a
//   drive that is remote) unless allowNetworkPaths and the share lies in an
//   allowed folder;
// - with allowed folders, the path must lie in one of them once "..", short
//   names and links of the part that exists are resolved; an entry with a
//   FolderEntryProblem holds nothing.
PathCheck CheckPagePath(const SiteLockPolicy& policy, const std::wstring& path);

}  // namespace policy
