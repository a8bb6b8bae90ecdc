// The files: npVistrel.dll, and Scribe.dll and the camera SDK beside it,
// their versions, whether each DLL exports every name the plug-in imports
// from it, which camera SDK it is, and their signatures and the bridge's.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/Finding.h"
#include "tools/doctor/PeImage.h"

namespace doctor {

extern const wchar_t kSdkDll[];     // QelCameraInterface.dll
extern const wchar_t kScribeDll[];  // Scribe.dll

struct ExaminedPlugin {
  std::wstring path;  // the npVistrel.dll examined
  std::string how;    // "the registered one", "given with --plugin", ...
  // The registration's Description, which says which SDK the package carried
  // ("... with the virtual camera"); "" when unknown.
  std::wstring description;
  // The bridge's programs whose signatures are checked with the DLLs': the
  // one beside the plug-in, and the one the autostart entry starts.
  std::vector<std::wstring> bridgePrograms;
};

// Whether a camera SDK is our virtual camera (it has a control interface of
// its own, which a vendor's SDK has not).
bool IsVirtualCamera(const PeImage& sdk);

void CheckFiles(const ExaminedPlugin& plugin, std::vector<Finding>& findings);

}  // namespace doctor
