/*
 * Brings the SDK and the operation log up and down, and starts and stops single devices.
 * InitDevice initialises the SDK, then starts the log, then reads the version, so that the
 * version's outcome has a log to go to. ReleaseDevice stops the log last, after its own success
 * line. Starting and stopping a device log the preparation, convert the index and leave the
 * outcome to FinishCommand.
 */
#include "commands/LifecycleCommands.h"

#include <new>

#include "commands/CommandShape.h"
#include "commands/PluginVersion.h"
#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"
#include "log/OperationLog.h"
#include "util/CStringAndFilePro.h"

namespace {

const CommandTexts kStartDevice = {L"ScriptablePluginObject::StartDevice", L"启动设备失败(Error%d)",
                                   L"启动设备成功"};
const wchar_t kInitDeviceName[] = L"ScriptablePluginObject::InitDevice";
const wchar_t kReleaseDeviceName[] = L"ScriptablePluginObject::ReleaseDevice";
const wchar_t kGetDeviceCountName[] = L"ScriptablePluginObject::GetDeviceCount";

}  // namespace

int InitDevice(CommandState& state) {
  if (Qel_InitDevice() == 0) return 100;
  // The class's instances are held for the rest of the command; their
  // destruction empties the class-wide piece lists, as callers of the class
  // know it to do.
  CStringAndFilePro pathTools;
  CStringAndFilePro versionTools;
  StartOperationLog(state.operationLog);
  if (!ReadPluginVersion(&state.versionText)) {
    KeepAndLog(state, kInitDeviceName, FormatText(L"获取控件版本时产生未知错误(Error%d)", -5));
    // The failure line has to be written before the log stops; the test covers an operationLog
    // that is still null.
    if (state.operationLog) state.operationLog->StopWriteLog();
    return -5;
  }
  KeepAndLog(state, kInitDeviceName,
             FormatText(L"控件初始化成功。当前版本号 %s", state.versionText.c_str()));
  return 0;
}

int StartDevice(CommandState& state, CommandArguments args) {
  LogPreparation(state, kStartDevice, FormatText(L"准备启动设备 %s", args[0]));
  int device = 0;
  // An index such as "1a" ends the command here: the failure is already logged with -4 and the SDK
  // is not called.
  if (!ReadNumericArguments(state, kStartDevice, {args[0]}, &device)) return -4;
  return FinishCommand(state, kStartDevice, Qel_StartDevice(device, state.windowHandle));
}

int StopDevice(CommandState& state, CommandArguments args) {
  return StopDeviceAs(L"ScriptablePluginObject::StopDevice", state, args);
}

int StopDeviceAs(const wchar_t* methodName, CommandState& state, CommandArguments args) {
  // Built on each call because the method name varies, so the preparation, failure and success
  // lines all carry the caller's name.
  const CommandTexts texts = {methodName, L"停止设备失败(Error%d)", L"停止设备成功"};
  LogPreparation(state, texts, FormatText(L"准备停止设备 %s", args[0]));
  int device = 0;
  if (!ReadNumericArguments(state, texts, {args[0]}, &device)) return -4;
  return FinishCommand(state, texts, Qel_StopDevice(device));
}

void ReleaseDevice(CommandState& state) {
  // LogStep, unlike KeepAndLog, does not touch lastMessage, so the text of an earlier command is
  // still there after a release.
  LogStep(state, kReleaseDeviceName, L"准备释放设备");
  Qel_ReleaseDevice();
  LogStep(state, kReleaseDeviceName, L"释放设备成功");
  // The writer is stopped but not destroyed, so operationLog stays set after a release.
  if (state.operationLog) state.operationLog->StopWriteLog();
}

int GetDeviceCount(CommandState& state) {
  LogStep(state, kGetDeviceCountName, L"准备获取设备数量");
  KeepAndLog(state, kGetDeviceCountName, FormatText(L"当前设备数量为 %d", Qel_GetDeviceCount()));
  return Qel_GetDeviceCount();
}
