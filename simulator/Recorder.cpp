#include "simulator/Recorder.h"

#include <objbase.h>

#include <algorithm>

#include "simulator/CameraFrame.h"
#include "simulator/ImageCodec.h"
#include "simulator/SimulatorControl.h"

namespace {

// The frame size: the camera's aspect, within the largest frame, with even
// sides as video players prefer.
void FrameSize(const CameraSettings& settings, int* width, int* height) {
  int rotatedWidth = 0, rotatedHeight = 0;
  RotatedSize(settings, &rotatedWidth, &rotatedHeight);
  FitFrame(settings, std::min(rotatedWidth, Recorder::kLargestWidth),
           std::min(rotatedHeight, Recorder::kLargestHeight), width, height);
  *width = std::max(2, *width & ~1);
  *height = std::max(2, *height & ~1);
}

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(const wchar_t* path, const CameraSettings& settings,
                                          int* code) {
  int width = 0, height = 0;
  FrameSize(settings, &width, &height);
  std::unique_ptr<Recorder> recorder(new Recorder(settings, width, height));
  *code = recorder->file_.Open(path, width, height, settings.deviceProperties[kDeviceFrameRate]);
  if (*code != 0 || recorder->stopEvent_ == nullptr) {
    if (*code == 0) *code = kQelSimFileNotWritten;
    return nullptr;
  }
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&Recorder::Start), &recorder->module_);
  recorder->thread_ = std::thread(&Recorder::Record, recorder.get());
  return recorder;
}

Recorder::Recorder(const CameraSettings& settings, int width, int height)
    : settings_(settings),
      width_(width),
      height_(height),
      stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void Recorder::Stop() {
  if (thread_.joinable()) {
    SetEvent(stopEvent_);
    thread_.join();
  }
  file_.Close();
  if (stopEvent_ != nullptr) {
    CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
  }
  if (module_ != nullptr) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

void Recorder::Record() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const int framesPerSecond = settings_.deviceProperties[kDeviceFrameRate];
  const int quality = settings_.imageProperties[kImageJpegQuality];
  const DWORD start = GetTickCount();
  std::string jpeg;
  bool writing = true;
  for (long long frame = 0; writing; ++frame) {
    // A frame is due every 1/fps seconds from the start. When rendering
    // falls behind, the last picture is repeated, so that the video lasts
    // as long as the recording did.
    const DWORD due = static_cast<DWORD>(frame * 1000 / framesPerSecond);
    const DWORD elapsed = GetTickCount() - start;
    if (frame > 0 && elapsed < due) {
      if (WaitForSingleObject(stopEvent_, due - elapsed) == WAIT_OBJECT_0) break;
    } else if (frame > 0 && WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) {
      break;
    }
    const DWORD late = GetTickCount() - start;
    if (jpeg.empty() || late < due + 1000u / framesPerSecond) {
      Image picture;
      RECT cutArea;
      if (MakeVideoFrame(settings_, SceneNow(settings_.width, settings_.height), width_, height_,
                         &picture, &cutArea)) {
        std::string encoded;
        if (EncodeImage(picture, ImageFormat::Jpeg, quality, &encoded)) jpeg.swap(encoded);
      }
    }
    // At its largest the file takes no more frames and waits for Stop.
    writing = !jpeg.empty() && file_.AddFrame(jpeg);
  }
  if (!writing) WaitForSingleObject(stopEvent_, INFINITE);
  if (SUCCEEDED(com)) CoUninitialize();
}
