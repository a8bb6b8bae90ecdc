// The camera simulator's control functions, found at run time in the
// QelCameraInterface.dll that the plug-in loaded (by the console, the bridge
// and the tests). The vendor's DLL of that name has none of them: then every
// request says so, and nothing else in those programs depends on which SDK
// is there.
#pragma once

#include <string>

namespace host {

class SimulatorControls {
 public:
  // Each returns false and says why in `error` when the request could not
  // be made: no simulator, or no video window yet.
  bool PressButton(int code, std::string* error) const;
  bool PresentFace(const std::string& utf8Path, std::string* error) const;
  bool SendLivingResult(int outcome, std::string* error) const;
  // The operation's call-th call from now crashes the process (or, with
  // hang, never returns); false also for an operation the SDK lacks.
  bool ArmFault(const std::string& operation, bool hang, int call, std::string* error) const;
};

}  // namespace host
