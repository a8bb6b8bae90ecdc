// The NPIdentifiers of every page-visible name, process-wide.
#pragma once

#include <cstddef>

#include "npapi/NpRuntime.h"

enum MethodId : size_t {
  kFoo,
  kBar,
  kPluginType,
  kInitDevice,
  kStartDevice,
  kStopDevice,
  kReleaseDevice,
  kGetDeviceCount,
  kSetResolution,
  kGetResolution,
  kSetCutPageType,
  kSetColorMode,
  kCaptureImage,
  kSetDeviceAngle,
  kGetVersion,
  kSetImagePara,
  kStartRecordingVideo,
  kStopRecordingVideo,
  kReadIDCard,
  kFaceVertify,
  kEncodeBase64,
  kRecognizeBarcode,
  kGetDeviceDetails,
  kMakeMultiPageFile,
  kMerge2Images,
  kSetDevicePara,
  kSetHWND,
  kStartLivingRecognize,
  kInitFingerRecognizer,
  kReleaseFingerRecognizer,
  kCaptureFinger,
  kMatchFinger,
  kMethodIdCount
};

extern const char* const MethodNames[kMethodIdCount];
extern NPIdentifier MethodIdentifiers[kMethodIdCount];

// Asks the browser for every identifier; the browser interns names, so
// refilling rewrites the same values.
void FillMethodIdentifiers();
