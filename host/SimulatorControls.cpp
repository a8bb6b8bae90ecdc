#include "host/SimulatorControls.h"

#include <windows.h>

#include "host/TextUtf8.h"
#include "simulator/SimulatorControl.h"

namespace host {
namespace {

const wchar_t kSdkModule[] = L"QelCameraInterface.dll";

// The export `name` of the loaded SDK as a pointer of Function's type, or
// null with the reason in `error`. The types come from the simulator's
// header; nothing of it is linked.
template <typename Function>
Function* FindControl(const char* name, std::string* error) {
  const HMODULE sdk = GetModuleHandleW(kSdkModule);
  if (sdk == nullptr) {
    *error = "the camera SDK QelCameraInterface.dll is not loaded";
    return nullptr;
  }
  const FARPROC found = GetProcAddress(sdk, name);
  if (found == nullptr) {
    *error = std::string("the camera SDK is not the simulator (it has no ") + name +
             "): only the simulator can be asked for device events";
    return nullptr;
  }
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

const char kNoVideoWindow[] =
    "the simulator has no video window yet: a successful plugin.StartDevice gives it one";

}  // namespace

bool SimulatorControls::PressButton(int code, std::string* error) const {
  auto* press = FindControl<decltype(QelSim_PressButton)>("QelSim_PressButton", error);
  if (press == nullptr) return false;
  if (press(code)) return true;
  *error = kNoVideoWindow;
  return false;
}

bool SimulatorControls::PresentFace(const std::string& utf8Path, std::string* error) const {
  auto* present = FindControl<decltype(QelSim_PresentFace)>("QelSim_PresentFace", error);
  if (present == nullptr) return false;
  if (present(Utf8ToWide(utf8Path).c_str())) return true;
  *error = kNoVideoWindow;
  return false;
}

bool SimulatorControls::SendLivingResult(int outcome, std::string* error) const {
  auto* send = FindControl<decltype(QelSim_SendLivingResult)>("QelSim_SendLivingResult", error);
  if (send == nullptr) return false;
  if (send(outcome)) return true;
  *error = kNoVideoWindow;
  return false;
}

bool SimulatorControls::ArmFault(const std::string& operation, bool hang, int call,
                                 std::string* error) const {
  auto* arm = FindControl<decltype(QelSim_SetFault)>("QelSim_SetFault", error);
  if (arm == nullptr) return false;
  if (arm(operation.c_str(), hang ? kQelSimHang : kQelSimCrash, call)) return true;
  *error = "the camera SDK has no operation \"" + operation + "\" (names are Qel_ and case-sensitive)";
  return false;
}

}  // namespace host
