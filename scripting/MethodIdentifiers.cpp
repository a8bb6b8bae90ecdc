/*
 * Keeps the page-visible names and the browser's identifiers for them in two arrays that share
 * MethodId as their index. The strings must therefore stand in the order of the enum.
 * FillMethodIdentifiers has to run after BrowserFuncs is filled in and before a lookup.
 */
#include "scripting/MethodIdentifiers.h"

#include "npapi/BrowserFuncs.h"

const char* const MethodNames[kMethodIdCount] = {
    "foo",
    "bar",
    "PluginType",
    "InitDevice",
    "StartDevice",
    "StopDevice",
    "ReleaseDevice",
    "GetDeviceCount",
    "SetResolution",
    "GetResolution",
    "SetCutPageType",
    "SetColorMode",
    "CaptureImage",
    "SetDeviceAngle",
    "GetVersion",
    "SetImagePara",
    "StartRecordingVideo",
    "StopRecordingVideo",
    "ReadIDCard",
    "FaceVertify",
    "EncodeBase64",
    "RecognizeBarcode",
    "GetDeviceDetails",
    "MakeMultiPageFile",
    "Merge2Images",
    "SetDevicePara",
    "SetHWND",
    "StartLivingRecognize",
    "InitFingerRecognizer",
    "ReleaseFingerRecognizer",
    "CaptureFinger",
    "MatchFinger",
};
// The array takes its size from kMethodIdCount, so this pins the enum: a new name changes the
// enum, the list and this number together.
static_assert(sizeof(MethodNames) / sizeof(MethodNames[0]) == 32, "32 page-visible names");

// All null until filled, which is why lookups reject a null name before comparing.
NPIdentifier MethodIdentifiers[kMethodIdCount] = {};

void FillMethodIdentifiers() {
  for (size_t i = 0; i < kMethodIdCount; ++i)
    MethodIdentifiers[i] = BrowserFuncs.getstringidentifier(MethodNames[i]);
}
