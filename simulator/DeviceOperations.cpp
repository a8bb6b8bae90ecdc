// The device and its video, the device details and the error report.
// Qel_StartDevice starts the live video in the window it is given (our
// video window inside it); Qel_StopDevice ends the video and a recording.
#include "commands/sdk/QelCameraInterface.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"
#include "simulator/TextDelivery.h"
#include "simulator/VideoWindow.h"

namespace {

bool IsWindowOfThisProcess(HWND window) {
  DWORD process = 0;
  return window != nullptr && IsWindow(window) && GetWindowThreadProcessId(window, &process) != 0 &&
         process == GetCurrentProcessId();
}

}  // namespace

int QEL_CALL Qel_InitDevice() {
  return RunNoThrow(0, [] {
    return Perform(QelOperation::InitDevice, JournalArguments(), [](Simulator& simulator) {
      simulator.device.initialised = true;
      return 0;
    });
  });
}

int QEL_CALL Qel_ReleaseDevice() {
  return RunNoThrow(0, [] {
    return Perform(QelOperation::ReleaseDevice, JournalArguments(), [](Simulator& simulator) {
      simulator.StopCamera();
      simulator.device.initialised = false;
      return 0;
    });
  });
}

int QEL_CALL Qel_GetDeviceCount() {
  return RunNoThrow(0, [] {
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::GetDeviceCount, JournalArguments());
    return forced.forced ? simulator->Answer(forced, 0) : simulator->data.deviceCount;
  });
}

// One device runs at a time: a start ends the video and recording of the
// one before. The video window is made outside the lock, on the calling
// thread (the thread of the window given, as the plug-in calls).
int QEL_CALL Qel_StartDevice(int device, HWND window) {
  return RunNoThrow(0, [&] {
    int answer = 0;
    {
      LockedSimulator simulator;
      const ForcedResult forced =
          simulator->Call(QelOperation::StartDevice, JournalArguments().Int(device).Window(window));
      if (forced.forced && forced.value == 0) return simulator->Answer(forced, 0);
      int code =
          simulator->device.initialised ? simulator->CheckDevice(device) : kQelSimNotInitialised;
      if (code == 0 && window != nullptr && !IsWindowOfThisProcess(window)) {
        code = kQelSimNotAWindow;
      }
      answer = simulator->Answer(forced, code);
      if (answer != 0) simulator->device.eventWindow = window;
      if (code != 0) return answer;
      simulator->StopCamera();
      simulator->DropStoppedVideo();
      simulator->device.startedDevice = device;
      if (window == nullptr) return answer;  // started without a picture
    }
    const HWND video = CreateVideoWindow(window);
    LockedSimulator simulator;
    if (simulator->device.startedDevice == device && simulator->device.eventWindow == window &&
        simulator->device.videoWindow == nullptr) {
      simulator->device.videoWindow = video;
    } else {  // started again or stopped meanwhile, by another thread
      simulator->Later([video] { DestroyVideoWindow(video); });
    }
    return answer;
  });
}

int QEL_CALL Qel_StopDevice(int device) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::StopDevice, JournalArguments().Int(device),
                   [&](Simulator& simulator) {
                     const int code = simulator.CheckStarted(device);
                     if (code == 0) simulator.StopCamera();
                     return code;
                   });
  });
}

// The rectangle is in the client coordinates of the window given to
// Qel_StartDevice. Before a start there is nothing to move: the video fills
// that window's client area when it starts.
int QEL_CALL Qel_ResizeVideo(int left, int top, int right, int bottom) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::ResizeVideo,
                   JournalArguments().Int(left).Int(top).Int(right).Int(bottom),
                   [&](Simulator& simulator) {
                     if (right < left || bottom < top) return kQelSimBadRectangle;
                     const HWND video = simulator.device.videoWindow;
                     if (video != nullptr) {
                       const RECT area = {left, top, right, bottom};
                       simulator.Later([video, area] { MoveVideoWindow(video, area); });
                     }
                     return 0;
                   });
  });
}

// An unknown kind fails whatever the result; a known one is written unless
// the call is failed.
int QEL_CALL Qel_GetDeviceDetails(int kind, wchar_t* text) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Int(kind).Buffer(text);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::GetDeviceDetails, arguments);
    if (kind < 0 || kind >= kQelDetailKindCount) {
      if (!forced.forced) simulator->Fail(kQelSimUnknownDetailKind);
      return 0;
    }
    const int answer = simulator->Answer(forced, 0);
    if (answer != 0) {
      DeliverText(text, kQelDeviceDetailCapacity, simulator->data.deviceDetails[kind],
                  simulator->TextsUnterminated());
    }
    return answer;
  });
}

int QEL_CALL Qel_GetLastError(wchar_t* text, int* code) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Buffer(text).OutInt(code);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::GetLastError, arguments);
    if (forced.forced && forced.value == 0) return 0;
    DeliverText(text, kQelErrorTextCapacity, simulator->data.lastErrorText,
                simulator->TextsUnterminated());
    if (code != nullptr) {
      *code = simulator->data.lastErrorCode;
    }
    return simulator->Answer(forced, 0);
  });
}
