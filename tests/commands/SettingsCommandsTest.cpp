// The six setters and GetResolution: texts, digit checks and SDK calls.
#include "tests/commands/CommandFixture.h"

namespace {

using SettingsCommandsTest = LoggedCommandTest;

// The log texts are stored without the method's name; Method puts it in front. One failure text
// serves both the SDK's error and the refused argument, with Failure filling in the code.
struct SetterCase {
  const char* method;
  std::vector<std::string> args;  // valid, with 007 as the last number
  const wchar_t* preparation;
  const wchar_t* success;
  const wchar_t* failureFormat;  // with %d
  const wchar_t* sdkCall;        // as the journal shows it
  const char* sdkOperation;
};

// Spaces in the log texts differ from row to row and are compared exactly. Some commands reach the
// SDK under another name: SetDeviceAngle calls Qel_SetVideoAngle, and SetImagePara calls
// Qel_SetImageProperty. The forced result must therefore use sdkOperation and not the method's
// name.
const SetterCase kSetters[] = {
    {"SetResolution", {"0", "640", "007"}, L"准备对设备 0 设置分辨率 (640 * 007)", L"设置分辨率成功",
     L"设置设备分辨率失败(Error%d)", L"Qel_SetResolution(0, 640, 7)", "Qel_SetResolution"},
    {"SetDeviceAngle", {"1", "007"}, L"准备对设备 1设置视频流角度 007", L"设置视频流角度成功",
     L"设置视频流角度失败(Error%d)", L"Qel_SetVideoAngle(1, 7)", "Qel_SetVideoAngle"},
    {"SetCutPageType", {"1", "007"}, L"准备对设备 1 设置切边方式为 007", L"设置切边方式成功",
     L"设置切边方式失败(Error%d)", L"Qel_SetCutPageType(1, 7)", "Qel_SetCutPageType"},
    {"SetColorMode", {"1", "007"}, L"准备对设备 1设置颜色模式 007", L"设置颜色模式成功",
     L"设置颜色模式失败(Error%d)", L"Qel_SetColorMode(1, 7)", "Qel_SetColorMode"},
    {"SetImagePara", {"2", "3", "007"}, L"准备将设备 2的图像参数 3设置为 007", L"设置图像参数成功",
     L"设置图像参数失败(Error%d)", L"Qel_SetImageProperty(2, 3, 7)", "Qel_SetImageProperty"},
    {"SetDevicePara", {"2", "3", "007"}, L"准备将设备 2的设备参数 3设置为 007",
     L"设置设备参数成功", L"设置设备参数失败(Error%d)", L"Qel_SetDeviceProperty(2, 3, 7)",
     "Qel_SetDeviceProperty"},
};

// Builds the start of each log line, for example "SetColorMode：" with the full-width colon.
std::wstring Method(const char* method) { return Utf8ToWide(method) + L"："; }
// Replaces the first %d by the code, so -4 gives "(Error-4)". The text must contain %d: without it
// the search gives npos and replace throws std::out_of_range.
std::wstring Failure(const wchar_t* format, int code) {
  std::wstring text = format;
  text.replace(text.find(L"%d"), 2, std::to_wstring(code));
  return text;
}

TEST_F(SettingsCommandsTest, SettersLogTheirTextsAndHandTheNumbersToTheSdk) {
  for (const SetterCase& c : kSetters) {
    // The values are beyond the simulated camera's ranges (and devices 1
    // and 2 do not exist): its success is forced.
    QelSim_SetResult(c.sdkOperation, 1);
    QelSim_ClearJournal();
    size_t from = LogLines().size();
    EXPECT_EQ(CallWithTexts(c.method, c.args).number, 0) << c.method;
    EXPECT_EQ(NewLogLines(from),
              (Lines{Method(c.method) + c.preparation, Method(c.method) + c.success}));
    // The log line above keeps 007 as typed, while the call here carries 7.
    EXPECT_EQ(Journal(), Lines{c.sdkCall});

    QelSim_SetResult(c.sdkOperation, 0);
    QelSim_SetLastError(9, L"refused");
    from = LogLines().size();
    EXPECT_EQ(CallWithTexts(c.method, c.args).number, 9) << c.method;
    EXPECT_EQ(NewLogLines(from), (Lines{Method(c.method) + c.preparation,
                                        Method(c.method) + Failure(c.failureFormat, 9)}));
    // Success is forced again so that a -4 below can come only from the digit check. If a bad
    // argument did reach the SDK, the result would be 0 and the test would fail.
    QelSim_SetResult(c.sdkOperation, 1);

    // Each numeric argument in turn made invalid: -4, no SDK call.
    for (size_t bad = 0; bad < c.args.size(); ++bad) {
      // A fresh copy for each round keeps the other arguments valid, so exactly one is wrong at a
      // time.
      std::vector<std::string> args = c.args;
      args[bad] = "1.5";
      QelSim_ClearJournal();
      EXPECT_EQ(CallWithTexts(c.method, args).number, -4) << c.method << " " << bad;
      EXPECT_EQ(LogLines().back(), Method(c.method) + Failure(c.failureFormat, -4));
      EXPECT_EQ(Journal(), Lines{}) << c.method;
    }
  }
}

TEST_F(SettingsCommandsTest, SetResolutionChecksItsNumbersInPageOrder) {
  size_t from = LogLines().size();
  // The bad number is last, so the two good ones before it must not lead to a call. The
  // preparation line still shows 480x unchanged.
  EXPECT_EQ(CallWithTexts("SetResolution", {"0", "640", "480x"}).number, -4);
  EXPECT_EQ(NewLogLines(from), (Lines{L"SetResolution：准备对设备 0 设置分辨率 (640 * 480x)",
                                      L"SetResolution：设置设备分辨率失败(Error-4)"}));
  // Two bad numbers give one failure line.
  from = LogLines().size();
  EXPECT_EQ(CallWithTexts("SetResolution", {"a", "b", "c"}).number, -4);
  // The preparation and one failure line, although three texts were invalid: the command ends with
  // a single refusal.
  EXPECT_EQ(NewLogLines(from).size(), 2u);
  EXPECT_EQ(Journal(), Lines{});
  QelSim_SetResult("Qel_SetResolution", 1);  // 0 x 480 is not offered
  EXPECT_EQ(CallWithTexts("SetResolution", {"0", "", "480"}).number, 0);
  // The empty width is taken as 0 and passed on; whether such a size exists is left to the SDK.
  EXPECT_EQ(Journal(), Lines{L"Qel_SetResolution(0, 0, 480)"});
}

TEST_F(SettingsCommandsTest, GetResolutionListsWhatTheSdkAnswersUntilItStops) {
  // The pairs are flat, width then height, so {640, 480, 320, 240} stands for two resolutions.
  struct Case {
    std::vector<int> pairs;
    const char* json;
    const wchar_t* countLine;
  };
  const Case cases[] = {
      {{640, 480, 320, 240}, "{\"Resolution\":[\"640*480\",\"320*240\"]}",
       L"GetResolution：获取到2个分辨率"},
      {{2592, 1944}, "{\"Resolution\":[\"2592*1944\"]}", L"GetResolution：获取到1个分辨率"},
      {{}, "{\"Resolution\":[]}", L"GetResolution：获取到0个分辨率"},
  };
  QelSim_SetDeviceCount(2);  // device 1 exists
  for (const Case& c : cases) {
    // The simulator wants the number of pairs, not of integers, hence the division by 2. An empty
    // case passes a count of 0.
    QelSim_SetResolutions(c.pairs.data(), static_cast<int>(c.pairs.size() / 2));
    QelSim_ClearJournal();
    const size_t from = LogLines().size();
    const PageResult result = CallWithTexts("GetResolution", {"1"});
    EXPECT_EQ(result.type, NPVariantType_String);
    EXPECT_EQ(result.text, c.json);
    EXPECT_EQ(NewLogLines(from),
              (Lines{L"GetResolution：准备获取设备 1 的分辨率列表", c.countLine}));
    // The list ends at the first refusal; the error is never asked for.
    EXPECT_EQ(JournalOf(L"Qel_GetResolution").size(), c.pairs.size() / 2 + 1);
    EXPECT_EQ(JournalOf(L"Qel_GetLastError"), Lines{});
  }
  // Only exactly 1 is an entry.
  const int pairs[] = {640, 480};
  QelSim_SetResolutions(pairs, 1);
  // A pair is available and the answer is not 0, but 2 is not the 1 that marks an entry, so the
  // list ends before its first one.
  QelSim_SetResult("Qel_GetResolution", 2);
  EXPECT_EQ(CallWithTexts("GetResolution", {"0"}).text, "{\"Resolution\":[]}");
}

TEST_F(SettingsCommandsTest, GetResolutionOfADeviceIndexThatIsNoNumberIsEmpty) {
  const size_t from = LogLines().size();
  const PageResult result = CallWithTexts("GetResolution", {"x"});
  EXPECT_EQ(result.type, NPVariantType_String);
  // An empty text marks an index that could not be read, so the page can tell it from a valid
  // device without resolutions, which gives {"Resolution":[]}.
  EXPECT_EQ(result.text, "");
  EXPECT_EQ(NewLogLines(from), (Lines{L"GetResolution：准备获取设备 x 的分辨率列表",
                                      L"GetResolution：获取设备分辨率失败(Error-4)"}));
  EXPECT_EQ(Journal(), Lines{});
}

}  // namespace
