// Plug-in discovery through the registry, as NPAPI browsers on Windows do it:
// every key under Software\MozillaPlugins (a plug-in ID such as
// "@example.com/name") names a DLL by its value Path and lists the MIME types
// it handles as subkeys of MimeTypes.
#pragma once

#include <windows.h>

#include <string>

namespace host {

struct RegisteredPlugin {
  HKEY hive = nullptr;  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE
  std::wstring id;      // the key's name under Software\MozillaPlugins
  std::wstring path;    // its value Path
};

// Looks for a registration whose MimeTypes has mimeType (MIME types, like
// key names, compare without case) and a non-empty Path, in the 32-bit
// registry view: the current user's first, whose registrations a user's
// browser prefers, then the machine's. false: none.
bool FindRegisteredPlugin(const std::wstring& mimeType, RegisteredPlugin* found);

}  // namespace host
