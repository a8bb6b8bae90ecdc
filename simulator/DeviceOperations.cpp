// The device, its video and its captures, the device details and the error
// report. The simulator has no camera: Qel_StartDevice paints no video into
// the window (it only keeps it for the device events); Qel_CaptureImage and
// Qel_StartRecording write no files. Each call is journaled and answers its
// result.
#include "commands/sdk/QelCameraInterface.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/TextDelivery.h"

int QEL_CALL Qel_InitDevice() {
  return RunNoThrow(0, [] { return AnswerCall(QelOperation::InitDevice, JournalArguments()); });
}

int QEL_CALL Qel_ReleaseDevice() {
  return RunNoThrow(0, [] { return AnswerCall(QelOperation::ReleaseDevice, JournalArguments()); });
}

int QEL_CALL Qel_GetDeviceCount() {
  return RunNoThrow(0, [] { return AnswerCall(QelOperation::GetDeviceCount, JournalArguments()); });
}

int QEL_CALL Qel_StartDevice(int device, HWND window) {
  return RunNoThrow(0, [&] {
    LockedSimulator simulator;
    const int result =
        simulator->Call(QelOperation::StartDevice, JournalArguments().Int(device).Window(window));
    if (result != 0) simulator->data.videoWindow = window;
    return result;
  });
}

int QEL_CALL Qel_StopDevice(int device) {
  return RunNoThrow(
      0, [&] { return AnswerCall(QelOperation::StopDevice, JournalArguments().Int(device)); });
}

int QEL_CALL Qel_ResizeVideo(int left, int top, int right, int bottom) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::ResizeVideo,
                      JournalArguments().Int(left).Int(top).Int(right).Int(bottom));
  });
}

int QEL_CALL Qel_SetResolution(int device, int width, int height) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetResolution,
                      JournalArguments().Int(device).Int(width).Int(height));
  });
}

// A result other than 1 (standing or queued) is answered as it is, with
// nothing written: to the caller the list has ended.
int QEL_CALL Qel_GetResolution(int device, int index, int* width, int* height) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Int(device).Int(index).OutInt(width).OutInt(height);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::GetResolution, arguments);
    if (result != 1) {
      return result;
    }
    const auto& resolutions = simulator->data.resolutions;
    if (index < 0 || static_cast<std::size_t>(index) >= resolutions.size() || width == nullptr ||
        height == nullptr) {
      return 0;
    }
    *width = resolutions[index].width;
    *height = resolutions[index].height;
    return 1;
  });
}

int QEL_CALL Qel_SetVideoAngle(int device, int angle) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetVideoAngle, JournalArguments().Int(device).Int(angle));
  });
}

int QEL_CALL Qel_SetCutPageType(int device, int type) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetCutPageType, JournalArguments().Int(device).Int(type));
  });
}

int QEL_CALL Qel_SetColorMode(int device, int mode) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetColorMode, JournalArguments().Int(device).Int(mode));
  });
}

int QEL_CALL Qel_SetImageProperty(int device, int property, int value) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetImageProperty,
                      JournalArguments().Int(device).Int(property).Int(value));
  });
}

int QEL_CALL Qel_SetDeviceProperty(int device, int property, int value) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::SetDeviceProperty,
                      JournalArguments().Int(device).Int(property).Int(value));
  });
}

int QEL_CALL Qel_CaptureImage(int device, const wchar_t* imagePath) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::CaptureImage, JournalArguments().Int(device).Text(imagePath));
  });
}

int QEL_CALL Qel_StartRecording(int device, const wchar_t* videoPath) {
  return RunNoThrow(0, [&] {
    return AnswerCall(QelOperation::StartRecording, JournalArguments().Int(device).Text(videoPath));
  });
}

// An unknown kind fails whatever the result; a known one is written only
// when the call succeeds.
int QEL_CALL Qel_GetDeviceDetails(int kind, wchar_t* text) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Int(kind).Buffer(text);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::GetDeviceDetails, arguments);
    if (kind < 0 || kind >= kQelDetailKindCount) {
      return 0;
    }
    if (result != 0) {
      DeliverText(text, kQelDeviceDetailCapacity, simulator->data.deviceDetails[kind],
                  simulator->TextsUnterminated());
    }
    return result;
  });
}

int QEL_CALL Qel_GetLastError(wchar_t* text, int* code) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Buffer(text).OutInt(code);
    LockedSimulator simulator;
    const int result = simulator->Call(QelOperation::GetLastError, arguments);
    if (result != 0) {
      DeliverText(text, kQelErrorTextCapacity, simulator->data.lastErrorText,
                  simulator->TextsUnterminated());
      if (code != nullptr) {
        *code = simulator->data.lastErrorCode;
      }
    }
    return result;
  });
}
