// The int operations of the SDK, by which the simulator keeps their results.
// Qel_ReleaseFingerRecognizer returns nothing and is not among them.
#pragma once

enum class QelOperation : int {
  InitDevice,
  ReleaseDevice,
  GetDeviceCount,
  StartDevice,
  StopDevice,
  ResizeVideo,
  SetResolution,
  GetResolution,
  SetVideoAngle,
  SetCutPageType,
  SetColorMode,
  SetImageProperty,
  SetDeviceProperty,
  CaptureImage,
  StartRecording,
  MakeMultiPageFile,
  Merge2Images,
  ReadIDCard,
  EncodeBase64,
  GetBase64String,
  FaceVertify,
  RecognizeBarcode,
  GetDeviceDetails,
  StartLivingRecognize,
  InitFingerRecognizer,
  CaptureFinger,
  MatchFinger,
  GetLastError,
};
constexpr int kQelOperationCount = static_cast<int>(QelOperation::GetLastError) + 1;

// The exported name, "Qel_StartDevice".
const char* OperationName(QelOperation operation);
// false: name is null or names no int operation.
bool FindOperation(const char* name, QelOperation* operation);
