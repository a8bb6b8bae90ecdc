// Still images and recordings of the started device, as real files.
#include <cwctype>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/CameraFrame.h"
#include "simulator/Files.h"
#include "simulator/ImageCodec.h"
#include "simulator/NoThrow.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorControl.h"

namespace {

int Capture(Simulator& simulator, int device, const wchar_t* path) {
  int code = simulator.CheckStarted(device);
  if (code != 0) return code;
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  const ImageFormat format = FormatOfPath(path);
  if (format == ImageFormat::None) return kQelSimUnsupportedFileType;
  code = CheckOutputPath(path);
  if (code != 0) return code;
  const CameraSettings& settings = simulator.device.settings;
  Image image;
  std::string bytes;
  if (!MakeStillImage(settings, SceneNow(settings.width, settings.height), &image) ||
      !EncodeImage(image, format, settings.imageProperties[kImageJpegQuality], &bytes)) {
    return kQelSimFileNotWritten;
  }
  code = WriteWholeFile(path, bytes);
  if (code == 0) NoteCapture(simulator.device, FullPath(path));
  return code;
}

int StartRecording(Simulator& simulator, int device, const wchar_t* path) {
  const int checked = simulator.CheckStarted(device);
  if (checked != 0) return checked;
  if (simulator.device.recorder != nullptr) return kQelSimAlreadyRecording;
  if (path == nullptr || *path == 0) return kQelSimNoPath;
  std::wstring extension = ExtensionOf(path);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension != L".avi") return kQelSimUnsupportedFileType;
  int code = 0;
  simulator.device.recorder = Recorder::Start(path, simulator.device.settings, &code);
  return code;
}

}  // namespace

int QEL_CALL Qel_CaptureImage(int device, const wchar_t* imagePath) {
  return RunNoThrow(0, [&] {
    return Perform(QelOperation::CaptureImage, JournalArguments().Int(device).Text(imagePath),
                   [&](Simulator& simulator) { return Capture(simulator, device, imagePath); });
  });
}

int QEL_CALL Qel_StartRecording(int device, const wchar_t* videoPath) {
  return RunNoThrow(0, [&] {
    return Perform(
        QelOperation::StartRecording, JournalArguments().Int(device).Text(videoPath),
        [&](Simulator& simulator) { return StartRecording(simulator, device, videoPath); });
  });
}
