// The messages a camera sends on its own: face images, buttons, liveness,
// sent on request to the window given to Qel_StartDevice (not the video in it).
#include "commands/sdk/QelCameraInterface.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"

namespace {

HWND EventWindow() { return LockedSimulator()->device.eventWindow; }

bool SendToEventWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = EventWindow();
  if (window == nullptr || !IsWindow(window)) return false;
  SendMessageW(window, message, wParam, lParam);
  return true;
}

}  // namespace

bool __cdecl QelSim_PresentFace(const wchar_t* imagePath) {
  return RunNoThrow(false, [&] {
    const std::wstring path = imagePath == nullptr ? std::wstring() : imagePath;
    return SendToEventWindow(kQelMessageFaceImage, reinterpret_cast<WPARAM>(path.c_str()), 0);
  });
}

bool __cdecl QelSim_PressButton(int code) {
  return RunNoThrow(
      false, [&] { return SendToEventWindow(kQelMessageButton, static_cast<WPARAM>(code), 0); });
}

bool __cdecl QelSim_SendLivingResult(int outcome) {
  return RunNoThrow(false, [&] {
    return SendToEventWindow(kQelMessageLiveness, 0, static_cast<LPARAM>(outcome));
  });
}
