/*
 * Maps the identifier of a script call to the row that tells ScriptablePluginObject::Invoke how to
 * check, run and answer it. Invoke finds the row with FindDeviceMethod, compares the argument
 * count, has the marked path arguments checked, and then calls the row's function with the state
 * and the texts. Small adapters give commands with other signatures the form the table needs.
 */
#include "scripting/MethodTable.h"

#include "commands/CaptureCommands.h"
#include "commands/CardCommands.h"
#include "commands/FingerprintCommands.h"
#include "commands/LifecycleCommands.h"
#include "commands/RecognitionCommands.h"
#include "commands/SettingsCommands.h"

namespace {

// ReleaseDevice has no number to give; the 0 only satisfies the signature, and Invoke discards it
// because the row is kVoid.
int ReleaseDeviceCommand(CommandState& state, CommandArguments) {
  ReleaseDevice(state);
  return 0;
}
int InitDeviceCommand(CommandState& state, CommandArguments) { return InitDevice(state); }
int GetDeviceCountCommand(CommandState& state, CommandArguments) { return GetDeviceCount(state); }
int InitFingerRecognizerCommand(CommandState& state, CommandArguments) {
  return InitFingerRecognizer(state);
}
// Reads neither the state nor the arguments, so it can run even after a wrong count, as its
// kLogAndRun row asks. Its 0 is discarded too, and the page's result stays untouched.
int ReleaseFingerRecognizerCommand(CommandState&, CommandArguments) {
  ReleaseFingerRecognizer();
  return 0;
}
// The version comes from the state alone, with no call to a device.
CommandText GetVersionCommand(CommandState& state, CommandArguments) {
  return state.versionText;
}

constexpr CountRule kLogged = CountRule::kRefuseLogged;
constexpr ResultKind kCode = ResultKind::kCode;
constexpr ResultKind kText = ResultKind::kText;

}  // namespace

// The result kind decides which of the last two slots is used: kText rows fill the text function,
// the others the code function, and the unused slot is null. In the third column bit i marks
// argument i as a path: 1 << 1 marks the second argument of CaptureImage, and 0x7 (1 + 2 + 4)
// marks the first three of Merge2Images but not its fourth. A row may have a null message only
// with kRefuseSilently, since the other rules log it.
const MethodEntry DeviceMethods[kDeviceMethodCount] = {
    {kInitDevice, 0, 0, CountRule::kRefuseSilently, nullptr, kCode, InitDeviceCommand, nullptr},
    {kStartDevice, 1, 0, kLogged, L"启动设备时，传入参数个数错误", kCode, StartDevice, nullptr},
    {kStopDevice, 1, 0, kLogged, L"停止设备时，传入参数个数错误", kCode, StopDevice, nullptr},
    {kReleaseDevice, 0, 0, kLogged, L"释放设备时，传入参数个数错误", ResultKind::kVoid,
     ReleaseDeviceCommand, nullptr},
    {kGetDeviceCount, 0, 0, kLogged, L"获取设备个数时，传入参数个数错误", kCode,
     GetDeviceCountCommand, nullptr},
    {kGetVersion, 0, 0, kLogged, L"获取当前版本号时，传入参数个数错误", kText, nullptr,
     GetVersionCommand},
    {kSetResolution, 3, 0, kLogged, L"设置设备分辨率时，传入参数个数错误", kCode, SetResolution, nullptr},
    {kGetResolution, 1, 0, kLogged, L"获取设备分辨率时，传入参数个数错误", kText, nullptr, GetResolution},
    {kSetDeviceAngle, 2, 0, kLogged, L"设置设备显示方向时，传入参数个数错误", kCode, SetDeviceAngle, nullptr},
    {kSetCutPageType, 2, 0, kLogged, L"设置切边方式时，传入参数个数错误", kCode, SetCutPageType, nullptr},
    {kSetColorMode, 2, 0, kLogged, L"设置颜色模式时，传入参数个数错误", kCode, SetColorMode, nullptr},
    {kSetImagePara, 3, 0, kLogged, L"设置出图参数时，传入参数个数错误", kCode, SetImagePara, nullptr},
    {kSetDevicePara, 3, 0, kLogged, L"设置设备参数时，传入参数个数错误", kCode, SetDevicePara, nullptr},
    {kCaptureImage, 2, 1 << 1, kLogged, L"获取图像时，传入参数个数错误", kCode, CaptureImage, nullptr},
    {kStartRecordingVideo, 2, 1 << 1, kLogged, L"启动视频录制时，传入参数个数错误", kCode, StartRecordingVideo, nullptr},
    {kStopRecordingVideo, 1, 0, kLogged, L"停止视频录制时，传入参数个数错误", kCode, StopRecordingVideo, nullptr},
    {kMakeMultiPageFile, 3, 1 << 0, kLogged, L"执行多页流程时，传入参数个数错误", kCode, MakeMultiPageFile, nullptr},
    {kMerge2Images, 4, 0x7, kLogged, L"合并图像时，传入参数个数错误", kCode, Merge2Images, nullptr},
    {kReadIDCard, 1, 1 << 0, kLogged, L"读取身份证信息时，传入参数个数错误", kText, nullptr, ReadIDCard},
    {kEncodeBase64, 1, 1 << 0, kLogged, L"执行Base64编码时，传入参数个数错误", kText, nullptr, EncodeBase64},
    {kFaceVertify, 2, 0x3, kLogged, L"执行人脸比对时，传入参数个数错误", kCode, FaceVertify, nullptr},
    {kRecognizeBarcode, 1, 1 << 0, kLogged, L"执行条码识别时，传入参数个数错误", kText, nullptr, RecognizeBarcode},
    {kGetDeviceDetails, 0, 0, kLogged, L"获取设备详情时，传入参数个数错误", kText, nullptr, GetDeviceDetails},
    {kStartLivingRecognize, 3, 0, kLogged, L"启动活体识别时，传入参数个数错误", kCode, StartLivingRecognize, nullptr},
    {kInitFingerRecognizer, 0, 0, kLogged, L"初始化指纹仪时，传入参数个数错误", kCode, InitFingerRecognizerCommand, nullptr},
    {kReleaseFingerRecognizer, 0, 0, CountRule::kLogAndRun, L"释放指纹仪时，传入参数个数错误",
     ResultKind::kUntouched, ReleaseFingerRecognizerCommand, nullptr},
    {kCaptureFinger, 1, 1 << 0, kLogged, L"获取指纹数据时，传入参数个数错误", kCode, CaptureFinger, nullptr},
    {kMatchFinger, 2, 0x3, kLogged, L"执行指纹匹配时，传入参数个数错误", kCode, MatchFinger, nullptr},
};

// Goes through the rows comparing identifiers by value, which works because the browser gives
// equal names the same identifier. Each row carries its own id, so the rows need not follow the
// order of MethodId. Names without a row, such as "foo", "bar" and "PluginType", give null, and
// Invoke deals with "foo" itself.
const MethodEntry* FindDeviceMethod(NPIdentifier name) {
  // Before the identifiers are filled in they are all null, and a null name would match the first
  // row.
  if (name == nullptr) return nullptr;
  for (const MethodEntry& entry : DeviceMethods)
    if (MethodIdentifiers[entry.id] == name) return &entry;
  return nullptr;
}
