// A plug-in library as a browser loads it: its version resource read the way
// plug-ins are registered, and its three exported entry points.
#pragma once

#include <windows.h>

#include <string>

#include "host/Browser.h"

namespace host {

struct PluginVersionInfo {
  // From the fixed file information.
  WORD fileVersion[4] = {};
  WORD productVersion[4] = {};
  DWORD fileFlags = 0;
  DWORD fileOS = 0;
  DWORD fileType = 0;
  // The first translation entry and the string table it names.
  WORD language = 0;
  WORD codePage = 0;
  std::string stringTable;  // e.g. "040904e4"
  // Keys of that string table, in UTF-8 ("" when missing).
  std::string mimeType;
  std::string fileExtents;
  std::string fileOpenName;
  std::string fileVersionText;
  std::string productVersionText;
  std::string internalName;
  std::string originalFilename;
};

// Reads a file's version resource as a browser does when it registers plug-ins.
bool ReadPluginVersionInfo(const std::wstring& path, PluginVersionInfo* info, std::string* error);

class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule();  // unloads the library
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Loads the library (its own imports found beside it: path must be full),
  // reads its version information and finds the three entry points by their
  // undecorated names.
  bool Load(const std::wstring& path, std::string* error);

  const PluginVersionInfo& VersionInfo() const { return versionInfo_; }
  HMODULE Module() const { return module_; }

  // Hands the library a plug-in table of sizeof(NPPluginFuncs) and keeps it.
  NPError GetEntryPoints();
  NPError Initialize(Browser& browser);
  NPError Shutdown();
  const NPPluginFuncs& PluginFuncs() const { return pluginFuncs_; }

  // Load, GetEntryPoints and Initialize, as a browser starts a plug-in; on
  // failure the reason ("NP_Initialize failed: NPError 9") in error.
  bool Start(const std::wstring& path, Browser& browser, std::string* error);
  // The first MIME type of the version resource ("application/Halvane" when
  // it names none).
  std::string PrimaryMimeType() const;

  // The raw entry points, for a browser that passes its own tables.
  NP_GetEntryPointsFunc getEntryPoints = nullptr;
  NP_InitializeFunc initialize = nullptr;
  NP_ShutdownFunc shutdown = nullptr;

 private:
  HMODULE module_ = nullptr;
  PluginVersionInfo versionInfo_;
  NPPluginFuncs pluginFuncs_ = {};
  NPNetscapeFuncs browserFuncs_ = {};  // must outlive the calls made with it
};

}  // namespace host
