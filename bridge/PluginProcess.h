// The plug-in library loaded once for the whole bridge, as a browser loads
// it: one browser host (the process's npruntime and its accounting), the
// library initialised with the host's function table, and shut down last.
#pragma once

#include <string>

#include "host/Browser.h"
#include "host/PluginModule.h"

namespace bridge {

class PluginProcess {
 public:
  PluginProcess() = default;
  ~PluginProcess();  // NP_Shutdown when it was initialised, then unloads
  PluginProcess(const PluginProcess&) = delete;
  PluginProcess& operator=(const PluginProcess&) = delete;

  bool Load(const std::wstring& path, std::string* error);
  host::Browser& browser() { return browser_; }
  host::PluginModule& module() { return module_; }
  // The first MIME type of the version resource ("application/Halvane").
  std::string MimeType() const;
  // "3.0.47.0", from the version resource's product version.
  std::string Version() const;

 private:
  host::Browser browser_;
  host::PluginModule module_;
  bool initialized_ = false;
};

}  // namespace bridge
