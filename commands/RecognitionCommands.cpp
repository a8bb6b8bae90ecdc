/*
 * Runs face comparison, barcode reading, device details and the start of liveness detection
 * against the SDK, logging the steps of each. The two JSON commands build their text by hand:
 * SdkText bounds what the SDK wrote into a fixed buffer, and AppendJsonText escapes it before the
 * closing quotation mark is added. Only StartLivingRecognize ends in FinishCommand; the others
 * return a similarity or a text and log their outcome themselves.
 */
#include "commands/RecognitionCommands.h"

#include "commands/CommandShape.h"
#include "commands/JsonText.h"
#include "commands/SdkText.h"
#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"

namespace {

// successText is null because the success line carries the similarity and is made in FaceVertify.
// These texts must not go to FinishCommand, which would build a std::wstring from the null pointer
// on success.
const CommandTexts kFaceVertify = {L"ScriptablePluginObject::FaceVertify", L"人脸比对失败(Error%d)",
                                   nullptr};
const wchar_t kRecognizeBarcodeName[] = L"ScriptablePluginObject::RecognizeBarcode";
const wchar_t kGetDeviceDetailsName[] = L"ScriptablePluginObject::GetDeviceDetails";
const CommandTexts kStartLivingRecognize = {L"ScriptablePluginObject::StartLivingRecognize",
                                            L"启动活体检测失败(Error%d)", L"启动活体检测成功"};

struct DetailKind {
  int kind;
  const wchar_t* member;  // the JSON piece before the value, its comma included
  const wchar_t* failureFormat;
};
// The order here is the order of the members in the JSON. Only the first piece lacks a leading
// comma, so putting another entry first means moving the commas too.
const DetailKind kDetailKinds[] = {
    {kQelDetailCompany, L"\"Company\": \"", L"获取厂牌信息时出错(Error%d)"},
    {kQelDetailType, L",\"Device Type\": \"", L"获取型号信息时出错(Error%d)"},
    {kQelDetailVidPid, L",\"Device VIDPID\": \"", L"获取型号信息时出错(Error%d)"},
    {kQelDetailSerialNumber, L",\"Device Serial Number\": \"", L"获取型号信息时出错(Error%d)"},
};

}  // namespace

int FaceVertify(CommandState& state, CommandArguments args) {
  LogPreparation(state, kFaceVertify, FormatText(L"准备对 %s和 %s执行人脸比对", args[0], args[1]));
  int similarity = -1;
  if (Qel_FaceVertify(args[0], args[1], &similarity) == 0) {
    KeepAndLog(state, kFaceVertify.methodName,
               FormatText(kFaceVertify.failureFormat, LastSdkErrorCode()));
    // The SDK's code goes to the log only; returned from here, a positive code would look like a
    // similarity.
    return -1;
  }
  KeepAndLog(state, kFaceVertify.methodName, FormatText(L"人脸比对成功，相似度为%d", similarity));
  return similarity;
}

CommandText RecognizeBarcode(CommandState& state, CommandArguments args) {
  KeepAndLog(state, kRecognizeBarcodeName, FormatText(L"准备对 %s执行条码/二维码识别", args[0]));
  std::wstring json = L"{\"Barcode\":[";
  int index = 0;
  // index is the query number and, after the loop, also the number of codes found: with two codes,
  // queries 0 and 1 succeed, query 2 fails and index is 2.
  for (;; ++index) {
    // Both buffers are zeroed for each query, so a shorter text is not followed by the rest of a
    // longer one before it.
    wchar_t type[kQelBarcodeTypeCapacity] = {};
    wchar_t value[kQelBarcodeValueCapacity] = {};
    if (Qel_RecognizeBarcode(args[0], index, type, value) == 0) break;
    if (index > 0) json += L",";
    // Each code becomes an object of its own with its type as the member name, so two codes of the
    // same type do not collide.
    json += L"{\"";
    AppendJsonText(json, SdkText(type, kQelBarcodeTypeCapacity));
    json += L"\":\"";
    AppendJsonText(json, SdkText(value, kQelBarcodeValueCapacity));
    json += L"\"}";
  }
  // The SDK ends the list by failing a query: that query's index is logged.
  KeepAndLog(state, kRecognizeBarcodeName,
             FormatText(L"查询第 %d个条形码/二维码失败(Error%d)", index, LastSdkErrorCode()));
  if (index == 0) return std::wstring();
  json += L"]}";
  return json;
}

CommandText GetDeviceDetails(CommandState& state, CommandArguments) {
  LogStep(state, kGetDeviceDetailsName, L"准备获取设备详情");
  std::wstring json = L"{\"Details\":{";
  for (const DetailKind& detail : kDetailKinds) {
    // Zeroed for each kind, so a query that fails without writing gives an empty value and not the
    // previous kind's.
    wchar_t value[kQelDeviceDetailCapacity] = {};
    if (Qel_GetDeviceDetails(detail.kind, value) == 0)
      KeepAndLog(state, kGetDeviceDetailsName,
                 FormatText(detail.failureFormat, LastSdkErrorCode()));
    // A failed kind keeps its member, with whatever the buffer holds.
    json += detail.member;
    AppendJsonText(json, SdkText(value, kQelDeviceDetailCapacity));
    json += L"\"";
  }
  json += L"}}";
  return json;
}

int StartLivingRecognize(CommandState& state, CommandArguments args) {
  LogPreparation(
      state, kStartLivingRecognize,
      FormatText(L"准备使用设备 %s执行活体检测，策略为 %s，超时为 %s", args[0], args[1], args[2]));
  // Filled in argument order up to the first text that is not a number: "0", "x", "5" stops at
  // "x", and the SDK is not called.
  int numbers[3] = {};
  if (!ReadNumericArguments(state, kStartLivingRecognize, {args[0], args[1], args[2]}, numbers))
    return -4;
  return FinishCommand(state, kStartLivingRecognize,
                       Qel_StartLivingRecognize(numbers[0], numbers[1], numbers[2]));
}
