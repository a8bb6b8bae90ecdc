// The picture settings: resolution, rotation, cutting, colour and the
// numbered properties. Each setter checks the device index and the value
// (ranges in README.md); the settings hold for the camera's every device.
#include "commands/sdk/QelCameraInterface.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"

namespace {

// A setter's call: the device must exist, then apply(settings) decides.
template <typename Apply>
int Set(QelOperation operation, const JournalArguments& arguments, int device, Apply&& apply) {
  return Perform(operation, arguments, [&](Simulator& simulator) {
    const int code = simulator.CheckDevice(device);
    return code != 0 ? code : apply(simulator);
  });
}

}  // namespace

int QEL_CALL Qel_SetResolution(int device, int width, int height) {
  return RunNoThrow(0, [&] {
    return Set(QelOperation::SetResolution, JournalArguments().Int(device).Int(width).Int(height),
               device, [&](Simulator& simulator) {
                 return SetResolution(simulator.device.settings, simulator.data.resolutions, width,
                                      height);
               });
  });
}

// The list ends (0, nothing written) at an index it does not have, for a
// device that does not exist, and at null outputs. A forced result other
// than 1 is answered as it is, with nothing written.
int QEL_CALL Qel_GetResolution(int device, int index, int* width, int* height) {
  return RunNoThrow(0, [&] {
    JournalArguments arguments;
    arguments.Int(device).Int(index).OutInt(width).OutInt(height);
    LockedSimulator simulator;
    const ForcedResult forced = simulator->Call(QelOperation::GetResolution, arguments);
    if (forced.forced && forced.value != 1) return simulator->Answer(forced, 0);
    const int code = simulator->CheckDevice(device);
    if (code != 0) {
      if (!forced.forced) simulator->Fail(code);
      return 0;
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
    return Set(QelOperation::SetVideoAngle, JournalArguments().Int(device).Int(angle), device,
               [&](Simulator& simulator) { return SetAngle(simulator.device.settings, angle); });
  });
}

int QEL_CALL Qel_SetCutPageType(int device, int type) {
  return RunNoThrow(0, [&] {
    return Set(QelOperation::SetCutPageType, JournalArguments().Int(device).Int(type), device,
               [&](Simulator& simulator) { return SetCutType(simulator.device.settings, type); });
  });
}

int QEL_CALL Qel_SetColorMode(int device, int mode) {
  return RunNoThrow(0, [&] {
    return Set(
        QelOperation::SetColorMode, JournalArguments().Int(device).Int(mode), device,
        [&](Simulator& simulator) { return SetColourMode(simulator.device.settings, mode); });
  });
}

int QEL_CALL Qel_SetImageProperty(int device, int property, int value) {
  return RunNoThrow(0, [&] {
    return Set(QelOperation::SetImageProperty,
               JournalArguments().Int(device).Int(property).Int(value), device,
               [&](Simulator& simulator) {
                 return SetImageProperty(simulator.device.settings, property, value);
               });
  });
}

int QEL_CALL Qel_SetDeviceProperty(int device, int property, int value) {
  return RunNoThrow(0, [&] {
    return Set(QelOperation::SetDeviceProperty,
               JournalArguments().Int(device).Int(property).Int(value), device,
               [&](Simulator& simulator) {
                 return SetDeviceProperty(simulator.device.settings, property, value);
               });
  });
}
