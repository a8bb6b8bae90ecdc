/*
 * Passes the page's fingerprint requests to the SDK and turns each outcome into a logged line and
 * a code. Capture and match follow the shared shape: the preparation text is logged first, then
 * the SDK's answer goes through FinishCommand, which logs the outcome and returns 0 for success.
 * The arguments stay text, so nothing is converted to a number here.
 */
#include "commands/FingerprintCommands.h"

#include "commands/CommandShape.h"
#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"

namespace {

const CommandTexts kCaptureFinger = {L"ScriptablePluginObject::CaptureFinger",
                                     L"获取指纹数据失败(Error%d)", L"获取指纹数据成功"};
const CommandTexts kMatchFinger = {L"ScriptablePluginObject::MatchFinger",
                                   L"指纹数据匹配不通过(Error%d)", L"指纹数据匹配通过"};

}  // namespace

int InitFingerRecognizer(CommandState& state) {
  // The SDK answers nonzero for success, while this command returns 0 for it; a successful opening
  // logs nothing.
  if (Qel_InitFingerRecognizer() != 0) return 0;
  const int code = LastSdkErrorCode();
  // Opening the reader belongs to the dispatch: its line says so.
  KeepAndLog(state, L"ScriptablePluginObject::Invoke",
             FormatText(L"初始化指纹仪失败(Error%d)", code));
  return code;
}

void ReleaseFingerRecognizer() { Qel_ReleaseFingerRecognizer(); }

int CaptureFinger(CommandState& state, CommandArguments args) {
  LogPreparation(state, kCaptureFinger, FormatText(L"准备获取指纹数据到 %s", args[0]));
  return FinishCommand(state, kCaptureFinger, Qel_CaptureFinger(args[0]));
}

int MatchFinger(CommandState& state, CommandArguments args) {
  LogPreparation(state, kMatchFinger,
                 FormatText(L"准备将指纹数据 %s 与 %s 执行匹配计算", args[0], args[1]));
  return FinishCommand(state, kMatchFinger, Qel_MatchFinger(args[0], args[1]));
}
