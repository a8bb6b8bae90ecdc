// The log folder: its name as the writer keeps it, and making it.
#pragma once

#include <string>

namespace scribe {

// The full wide path of a folder named in the active ANSI code page, without
// a trailing separator unless it is a root ("C:\"); empty when the name is
// null or empty or cannot be converted. Throws std::bad_alloc when memory
// runs out.
std::wstring FullFolderPath(const char* ansiFolder);

// Makes the folder and its missing parents; true when it is a folder
// afterwards (also when it was one before).
bool MakeFolderWithParents(const std::wstring& folder);

// folder\name, with a single separator also when folder is a root.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);

}  // namespace scribe
