/*
 * Starts the plug-in module with the process's one browser host and shuts it down only if that
 * start succeeded; version and MIME type are read from the module.
 */
#include "bridge/PluginProcess.h"

namespace bridge {

PluginProcess::~PluginProcess() {
  if (initialized_) module_.Shutdown();
}

bool PluginProcess::Load(const std::wstring& path, std::string* error) {
  initialized_ = module_.Start(path, browser_, error);
  return initialized_;
}

std::string PluginProcess::MimeType() const { return module_.PrimaryMimeType(); }

std::string PluginProcess::Version() const {
  const WORD* v = module_.VersionInfo().productVersion;
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

}  // namespace bridge
