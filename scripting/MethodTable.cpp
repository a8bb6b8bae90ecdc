#include "scripting/MethodTable.h"

#include "commands/LifecycleCommands.h"

namespace {

int ReleaseDeviceCommand(CommandState& state, CommandArguments) {
  ReleaseDevice(state);
  return 0;
}
int InitDeviceCommand(CommandState& state, CommandArguments) { return InitDevice(state); }
int GetDeviceCountCommand(CommandState& state, CommandArguments) { return GetDeviceCount(state); }
std::wstring GetVersionCommand(CommandState& state, CommandArguments) {
  return state.versionText;
}

constexpr CountRule kLogged = CountRule::kRefuseLogged;
constexpr ResultKind kCode = ResultKind::kCode;
constexpr ResultKind kText = ResultKind::kText;

}  // namespace

// Rows without a command are recognised and their counts checked; their
// commands are connected as they are built.
const MethodEntry DeviceMethods[kDeviceMethodCount] = {
    {kInitDevice, 0, CountRule::kRefuseSilently, nullptr, kCode, InitDeviceCommand, nullptr},
    {kStartDevice, 1, kLogged, L"启动设备时，传入参数个数错误", kCode, StartDevice, nullptr},
    {kStopDevice, 1, kLogged, L"停止设备时，传入参数个数错误", kCode, StopDevice, nullptr},
    {kReleaseDevice, 0, kLogged, L"释放设备时，传入参数个数错误", ResultKind::kVoid,
     ReleaseDeviceCommand, nullptr},
    {kGetDeviceCount, 0, kLogged, L"获取设备个数时，传入参数个数错误", kCode,
     GetDeviceCountCommand, nullptr},
    {kGetVersion, 0, kLogged, L"获取当前版本号时，传入参数个数错误", kText, nullptr,
     GetVersionCommand},
    {kSetResolution, 3, kLogged, L"设置设备分辨率时，传入参数个数错误", kCode, nullptr, nullptr},
    {kGetResolution, 1, kLogged, L"获取设备分辨率时，传入参数个数错误", kText, nullptr, nullptr},
    {kSetDeviceAngle, 2, kLogged, L"设置设备显示方向时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kSetCutPageType, 2, kLogged, L"设置切边方式时，传入参数个数错误", kCode, nullptr, nullptr},
    {kSetColorMode, 2, kLogged, L"设置颜色模式时，传入参数个数错误", kCode, nullptr, nullptr},
    {kSetImagePara, 3, kLogged, L"设置出图参数时，传入参数个数错误", kCode, nullptr, nullptr},
    {kSetDevicePara, 3, kLogged, L"设置设备参数时，传入参数个数错误", kCode, nullptr, nullptr},
    {kCaptureImage, 2, kLogged, L"获取图像时，传入参数个数错误", kCode, nullptr, nullptr},
    {kStartRecordingVideo, 2, kLogged, L"启动视频录制时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kStopRecordingVideo, 1, kLogged, L"停止视频录制时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kMakeMultiPageFile, 3, kLogged, L"执行多页流程时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kMerge2Images, 4, kLogged, L"合并图像时，传入参数个数错误", kCode, nullptr, nullptr},
    {kReadIDCard, 1, kLogged, L"读取身份证信息时，传入参数个数错误", kText, nullptr, nullptr},
    {kEncodeBase64, 1, kLogged, L"执行Base64编码时，传入参数个数错误", kText, nullptr, nullptr},
    {kFaceVertify, 2, kLogged, L"执行人脸比对时，传入参数个数错误", kCode, nullptr, nullptr},
    {kRecognizeBarcode, 1, kLogged, L"执行条码识别时，传入参数个数错误", kText, nullptr,
     nullptr},
    {kGetDeviceDetails, 0, kLogged, L"获取设备详情时，传入参数个数错误", kText, nullptr,
     nullptr},
    {kStartLivingRecognize, 3, kLogged, L"启动活体识别时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kInitFingerRecognizer, 0, kLogged, L"初始化指纹仪时，传入参数个数错误", kCode, nullptr,
     nullptr},
    {kReleaseFingerRecognizer, 0, CountRule::kLogAndRun, L"释放指纹仪时，传入参数个数错误",
     ResultKind::kUntouched, nullptr, nullptr},
    {kCaptureFinger, 1, kLogged, L"获取指纹数据时，传入参数个数错误", kCode, nullptr, nullptr},
    {kMatchFinger, 2, kLogged, L"执行指纹匹配时，传入参数个数错误", kCode, nullptr, nullptr},
};

const MethodEntry* FindDeviceMethod(NPIdentifier name) {
  if (name == nullptr) return nullptr;
  for (const MethodEntry& entry : DeviceMethods)
    if (MethodIdentifiers[entry.id] == name) return &entry;
  return nullptr;
}
