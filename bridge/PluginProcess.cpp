#include "bridge/PluginProcess.h"

namespace bridge {

PluginProcess::~PluginProcess() {
  if (initialized_) module_.Shutdown();
}

bool PluginProcess::Load(const std::wstring& path, std::string* error) {
  if (!module_.Load(path, error)) return false;
  NPError result = module_.GetEntryPoints();
  if (result != NPERR_NO_ERROR) {
    *error = "NP_GetEntryPoints failed with NPError " + std::to_string(result);
    return false;
  }
  result = module_.Initialize(browser_);
  if (result != NPERR_NO_ERROR) {
    *error = "NP_Initialize failed with NPError " + std::to_string(result);
    return false;
  }
  initialized_ = true;
  return true;
}

std::string PluginProcess::MimeType() const {
  const std::string& types = module_.VersionInfo().mimeType;
  return types.empty() ? "application/Halvane" : types.substr(0, types.find('|'));
}

std::string PluginProcess::Version() const {
  const WORD* v = module_.VersionInfo().productVersion;
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

}  // namespace bridge
