/*
 * Describes six setting commands as constant data and runs them through RunShapedCommand, which
 * logs the preparation, converts the arguments marked in the mask, calls the SDK through the
 * lambda and logs the outcome. GetResolution stands apart because it returns a list: it asks the
 * SDK entry by entry and builds JSON from the answers.
 */
#include "commands/SettingsCommands.h"

#include "commands/CommandShape.h"
#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"

namespace {

// 3 is the argument count, and 0x7 (binary 111) marks all three as numbers, so the lambda needs
// only n: "0", "1920", "1080" arrive as 0, 1920, 1080. The count must cover each %s of the
// preparation format, since texts beyond it are passed as null.
const ShapedCommand kSetResolution = {
    {L"ScriptablePluginObject::SetResolution", L"设置设备分辨率失败(Error%d)", L"设置分辨率成功"},
    L"准备对设备 %s 设置分辨率 (%s * %s)", 3, 0x7,
    [](const int* n, CommandArguments) { return Qel_SetResolution(n[0], n[1], n[2]); }};

// 0x3 marks arguments 0 and 1. Argument 1 would reach the SDK as 0 if its bit were missing,
// because unmarked numbers stay 0.
const ShapedCommand kSetDeviceAngle = {
    {L"ScriptablePluginObject::SetDeviceAngle", L"设置视频流角度失败(Error%d)",
     L"设置视频流角度成功"},
    L"准备对设备 %s设置视频流角度 %s", 2, 0x3,
    [](const int* n, CommandArguments) { return Qel_SetVideoAngle(n[0], n[1]); }};

const ShapedCommand kSetCutPageType = {
    {L"ScriptablePluginObject::SetCutPageType", L"设置切边方式失败(Error%d)", L"设置切边方式成功"},
    L"准备对设备 %s 设置切边方式为 %s", 2, 0x3,
    [](const int* n, CommandArguments) { return Qel_SetCutPageType(n[0], n[1]); }};

const ShapedCommand kSetColorMode = {
    {L"ScriptablePluginObject::SetColorMode", L"设置颜色模式失败(Error%d)", L"设置颜色模式成功"},
    L"准备对设备 %s设置颜色模式 %s", 2, 0x3,
    [](const int* n, CommandArguments) { return Qel_SetColorMode(n[0], n[1]); }};

const ShapedCommand kSetImagePara = {
    {L"ScriptablePluginObject::SetImagePara", L"设置图像参数失败(Error%d)", L"设置图像参数成功"},
    L"准备将设备 %s的图像参数 %s设置为 %s", 3, 0x7,
    [](const int* n, CommandArguments) { return Qel_SetImageProperty(n[0], n[1], n[2]); }};

const ShapedCommand kSetDevicePara = {
    {L"ScriptablePluginObject::SetDevicePara", L"设置设备参数失败(Error%d)", L"设置设备参数成功"},
    L"准备将设备 %s的设备参数 %s设置为 %s", 3, 0x7,
    [](const int* n, CommandArguments) { return Qel_SetDeviceProperty(n[0], n[1], n[2]); }};

// successText is null because the success line holds the number of entries; GetResolution logs
// that line itself and does not use FinishCommand.
const CommandTexts kGetResolution = {L"ScriptablePluginObject::GetResolution",
                                     L"获取设备分辨率失败(Error%d)", nullptr};

}  // namespace

// Each wrapper only ties a public command to its description, so a change to a setting's texts,
// arguments or SDK call belongs in the constant above.
int SetResolution(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetResolution, a); }
int SetDeviceAngle(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetDeviceAngle, a); }
int SetCutPageType(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetCutPageType, a); }
int SetColorMode(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetColorMode, a); }
int SetImagePara(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetImagePara, a); }
int SetDevicePara(CommandState& s, CommandArguments a) { return RunShapedCommand(s, kSetDevicePara, a); }

CommandText GetResolution(CommandState& state, CommandArguments args) {
  LogPreparation(state, kGetResolution, FormatText(L"准备获取设备 %s 的分辨率列表", args[0]));
  int device = 0;
  // The -4 shows in the log line only; the page gets an empty text, not a list without entries.
  if (!ReadNumericArguments(state, kGetResolution, {args[0]}, &device)) return std::wstring();
  // An SDK refusal, even of the first entry, only ends the list.
  std::wstring list = L"{\"Resolution\":[";
  int count = 0;
  int width = 0;
  int height = 0;
  // Only an answer of 1 continues the list. count is the index asked for and also the number of
  // entries so far, so a refusal at index 2 leaves two entries and logs 2.
  while (Qel_GetResolution(device, count, &width, &height) == 1) {
    if (count != 0) list += L",";
    // Two integers and an asterisk hold nothing that JSON escapes, so AppendJsonText is not needed
    // here.
    list += FormatText(L"\"%d*%d\"", width, height);
    ++count;
  }
  list += L"]}";
  KeepAndLog(state, kGetResolution.methodName, FormatText(L"获取到%d个分辨率", count));
  return list;
}
