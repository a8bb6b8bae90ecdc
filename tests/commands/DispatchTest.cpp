// The dispatch as a page sees it: argument counts, argument texts, results.
#include "tests/commands/CommandFixture.h"

namespace {

using DispatchTest = CommandTest;

// One row pairs a method with the number of arguments it accepts and the text logged after the
// "Invoke：" prefix when a page passes another number. The count is the right one, so the test
// derives its wrong calls from it, as count + 1 and count - 1.
struct CountCase {
  const char* method;
  uint32_t count;
  const wchar_t* message;
};

// InitDevice, ReleaseFingerRecognizer and foo have no row because they answer differently: the
// first logs nothing, the second gives no value and the third takes more than one count. Each has
// its own test below. A row added here is covered by both loops without further code.
const CountCase kCountCases[] = {
    {"StartDevice", 1, L"启动设备时，传入参数个数错误"},
    {"StopDevice", 1, L"停止设备时，传入参数个数错误"},
    {"ReleaseDevice", 0, L"释放设备时，传入参数个数错误"},
    {"GetDeviceCount", 0, L"获取设备个数时，传入参数个数错误"},
    {"GetVersion", 0, L"获取当前版本号时，传入参数个数错误"},
    {"SetResolution", 3, L"设置设备分辨率时，传入参数个数错误"},
    {"GetResolution", 1, L"获取设备分辨率时，传入参数个数错误"},
    {"SetDeviceAngle", 2, L"设置设备显示方向时，传入参数个数错误"},
    {"SetCutPageType", 2, L"设置切边方式时，传入参数个数错误"},
    {"SetColorMode", 2, L"设置颜色模式时，传入参数个数错误"},
    {"SetImagePara", 3, L"设置出图参数时，传入参数个数错误"},
    {"SetDevicePara", 3, L"设置设备参数时，传入参数个数错误"},
    {"CaptureImage", 2, L"获取图像时，传入参数个数错误"},
    {"StartRecordingVideo", 2, L"启动视频录制时，传入参数个数错误"},
    {"StopRecordingVideo", 1, L"停止视频录制时，传入参数个数错误"},
    {"MakeMultiPageFile", 3, L"执行多页流程时，传入参数个数错误"},
    {"Merge2Images", 4, L"合并图像时，传入参数个数错误"},
    {"ReadIDCard", 1, L"读取身份证信息时，传入参数个数错误"},
    {"EncodeBase64", 1, L"执行Base64编码时，传入参数个数错误"},
    {"FaceVertify", 2, L"执行人脸比对时，传入参数个数错误"},
    {"RecognizeBarcode", 1, L"执行条码识别时，传入参数个数错误"},
    {"GetDeviceDetails", 0, L"获取设备详情时，传入参数个数错误"},
    {"StartLivingRecognize", 3, L"启动活体识别时，传入参数个数错误"},
    {"InitFingerRecognizer", 0, L"初始化指纹仪时，传入参数个数错误"},
    {"CaptureFinger", 1, L"获取指纹数据时，传入参数个数错误"},
    {"MatchFinger", 2, L"执行指纹匹配时，传入参数个数错误"},
};

// "0" is a valid device index, so in a call such as StartDevice a -4 comes from the count and not
// from the digit check. A count of 0 gives an empty list.
std::vector<std::string> Texts(uint32_t count) { return std::vector<std::string>(count, "0"); }

TEST_F(DispatchTest, AWrongCountIsMinusFourAndALineForInvokeOnceTheLogIsOpen) {
  // Before InitDevice there is no log: the code alone tells the page.
  for (const CountCase& c : kCountCases) {
    const PageResult result = CallWithTexts(c.method, Texts(c.count + 1));
    EXPECT_TRUE(result.succeeded) << c.method;
    EXPECT_EQ(result.type, NPVariantType_Int32) << c.method;
    EXPECT_EQ(result.number, -4) << c.method;
  }
  // The refused calls above must not have created the folder either.
  EXPECT_FALSE(testing_util::Exists(LogFolder()));

  ASSERT_EQ(Call("InitDevice").number, 0);
  // Drops the SDK calls that InitDevice made, so that the empty journal at the end speaks for the
  // refused calls alone.
  QelSim_ClearJournal();
  for (const CountCase& c : kCountCases) {
    const std::vector<std::wstring> before = LogLines();
    EXPECT_EQ(CallWithTexts(c.method, Texts(c.count + 1)).number, -4) << c.method;
    // The count is unsigned: for a method without arguments, count - 1 would wrap to 4294967295
    // and Texts would try to build that many strings.
    if (c.count > 0) {
      EXPECT_EQ(CallWithTexts(c.method, Texts(c.count - 1)).number, -4) << c.method;
    }
    const std::vector<std::wstring> after = LogLines();
    // StartDevice accepts 1, so it is called with 2 and with 0 texts and logs two lines.
    // GetVersion accepts 0, so only the call with 1 text is possible and one line follows.
    const size_t expectedNew = c.count > 0 ? 2 : 1;
    // The number of lines is checked first, since the loop below would pass without comparing
    // anything if no line had been written.
    ASSERT_EQ(after.size(), before.size() + expectedNew) << c.method;
    for (size_t i = before.size(); i < after.size(); ++i)
      EXPECT_EQ(after[i], std::wstring(L"Invoke：") + c.message) << c.method;
  }
  // No command ran: the SDK heard nothing.
  EXPECT_EQ(Journal(), std::vector<std::wstring>());
}

TEST_F(DispatchTest, InitDeviceWithAnArgumentIsMinusFourAndLogsNothing) {
  // The correct call comes first so that a log exists; without one, an unchanged number of lines
  // would prove nothing.
  ASSERT_EQ(Call("InitDevice").number, 0);
  const size_t lines = LogLines().size();
  QelSim_ClearJournal();
  EXPECT_EQ(CallWithTexts("InitDevice", {"0"}).number, -4);
  EXPECT_EQ(LogLines().size(), lines);
  EXPECT_EQ(Journal(), std::vector<std::wstring>());
}

TEST_F(DispatchTest, ReleaseFingerRecognizerWithAnArgumentLogsAndIsUndefined) {
  ASSERT_EQ(Call("InitDevice").number, 0);
  const PageResult result = CallWithTexts("ReleaseFingerRecognizer", {"0"});
  EXPECT_TRUE(result.succeeded);
  // The method has no result even when it is called rightly, so the page gets no -4 here and the
  // log line is the only trace of the wrong count.
  EXPECT_EQ(result.type, NPVariantType_Void);
  EXPECT_EQ(LogLines().back(), L"Invoke：释放指纹仪时，传入参数个数错误");
}

TEST_F(DispatchTest, FooIsUndefinedAndAnUnknownNameFailsInThePage) {
  for (uint32_t count : {0u, 3u}) {
    const PageResult result = CallWithTexts("foo", Texts(count));
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.type, NPVariantType_Void);
  }
  EXPECT_FALSE(Call("NoSuchMethod").succeeded);
  // The argument is right and the name differs only in case, so the failure shows that names are
  // matched with their case.
  EXPECT_FALSE(Call("startdevice", {host::StringArg("0")}).succeeded);
}

TEST_F(DispatchTest, GetVersionIsEmptyUntilInitDeviceReadsTheVersion) {
  PageResult before = Call("GetVersion");
  EXPECT_EQ(before.type, NPVariantType_String);
  // Until the version has been read the result is still a string, not undefined and not a failed
  // call.
  EXPECT_EQ(before.text, "");
  ASSERT_EQ(Call("InitDevice").number, 0);
  PageResult after = Call("GetVersion");
  EXPECT_EQ(after.type, NPVariantType_String);
  EXPECT_EQ(after.text, "3.0.47.0");
}

TEST_F(DispatchTest, NonStringArgumentsArriveAsNoText) {
  ASSERT_EQ(Call("InitDevice").number, 0);
  // The last entry is zero-initialised, which makes it a void variant, the same as undefined in
  // the page.
  const NPVariant notStrings[] = {host::IntArg(0), host::DoubleArg(0), {}};
  for (const NPVariant& argument : notStrings) {
    // The number 0 would be a fine index as text, but it is not converted. It also differs from an
    // empty string, which StartDevice accepts as device 0: no text at all is refused.
    EXPECT_EQ(Call("StartDevice", {argument}).number, -4);
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], L"StartDevice：准备启动设备 (null)");
    EXPECT_EQ(lines.back(), L"StartDevice：启动设备失败(Error-4)");
  }
  EXPECT_EQ(JournalOf(L"Qel_StartDevice"), std::vector<std::wstring>());
}

TEST_F(DispatchTest, PageStringsAreUtf8WhateverTheCodePage) {
  ASSERT_EQ(Call("InitDevice").number, 0);
  // Chinese, a character outside both code pages, and one beyond the BMP.
  EXPECT_EQ(CallWithTexts("StartDevice", {u8"设备\u00E9\u4E02\U00020000"}).number, -4);
  const std::vector<std::wstring> lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  // The text is no index, so the call fails, but the preparation line is written before the check
  // and carries it whole. That line is the last but one because the failure line follows it.
  EXPECT_EQ(lines[lines.size() - 2], L"StartDevice：准备启动设备 设备\u00E9\u4E02\U00020000");
}

TEST_F(DispatchTest, PerCentSignsAndBracesInPageTextsAreLoggedUnchanged) {
  ASSERT_EQ(Call("InitDevice").number, 0);
  // Used as a format string, this text would change on its way to the log: %% would shrink to %
  // and %s would ask for an argument that nobody passed.
  EXPECT_EQ(CallWithTexts("StartDevice", {"%s%d%n{0}%%"}).number, -4);
  const std::vector<std::wstring> lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], L"StartDevice：准备启动设备 %s%d%n{0}%%");
}

TEST_F(DispatchTest, ATextResultWithoutMemoryFailsTheCallCleanly) {
  ASSERT_EQ(Call("InitDevice").number, 0);
  // A string result has to be placed in memory that the browser allocates, so refusing the
  // allocation hits GetVersion after the command itself has done its work.
  browser.refusals.memAlloc = true;
  EXPECT_FALSE(Call("GetVersion").succeeded);
  browser.refusals.memAlloc = false;
  // The same call works once memory is back, so the refusal left no lasting state in the plug-in.
  EXPECT_EQ(Call("GetVersion").text, "3.0.47.0");
  // Counts over both calls: neither the failed one nor the successful one may leave a browser
  // block behind.
  EXPECT_EQ(browser.OutstandingBlocks(), 0u);
}

}  // namespace
