#include "simulator/Operations.h"

#include <cstring>

namespace {

// In the order of QelOperation.
const char* const kOperationNames[kQelOperationCount] = {
    "Qel_InitDevice",           "Qel_ReleaseDevice",    "Qel_GetDeviceCount",
    "Qel_StartDevice",          "Qel_StopDevice",       "Qel_ResizeVideo",
    "Qel_SetResolution",        "Qel_GetResolution",    "Qel_SetVideoAngle",
    "Qel_SetCutPageType",       "Qel_SetColorMode",     "Qel_SetImageProperty",
    "Qel_SetDeviceProperty",    "Qel_CaptureImage",     "Qel_StartRecording",
    "Qel_MakeMultiPageFile",    "Qel_Merge2Images",     "Qel_ReadIDCard",
    "Qel_EncodeBase64",         "Qel_GetBase64String",  "Qel_FaceVertify",
    "Qel_RecognizeBarcode",     "Qel_GetDeviceDetails", "Qel_StartLivingRecognize",
    "Qel_InitFingerRecognizer", "Qel_CaptureFinger",    "Qel_MatchFinger",
    "Qel_GetLastError",
};

}  // namespace

const char* OperationName(QelOperation operation) {
  return kOperationNames[static_cast<int>(operation)];
}

bool FindOperation(const char* name, QelOperation* operation) {
  if (name == nullptr) {
    return false;
  }
  for (int i = 0; i < kQelOperationCount; ++i) {
    if (std::strcmp(name, kOperationNames[i]) == 0) {
      *operation = static_cast<QelOperation>(i);
      return true;
    }
  }
  return false;
}
