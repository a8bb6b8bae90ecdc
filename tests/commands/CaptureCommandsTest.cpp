// Capture, recording, multi-page files and merged images: paths go to the SDK
// as the page gave them, numbers are checked in page order.
#include "tests/commands/CommandFixture.h"

namespace {

using CaptureCommandsTest = LoggedCommandTest;

struct FileCase {
  const char* method;
  std::vector<std::string> args;
  const wchar_t* preparation;
  const wchar_t* success;
  const wchar_t* failure9;  // the failure line's text with code 9
  const wchar_t* sdkCall;
  const char* sdkOperation;
  size_t numeric;  // position of an argument that must be a number
};

const FileCase kFileCommands[] = {
    {"CaptureImage", {"0", u8"C:\\不存在\\100%d.jpg"}, L"准备对设备 0获取图片到 C:\\不存在\\100%d.jpg",
     L"获取图片成功", L"获取图片失败(Error9)", L"Qel_CaptureImage(0, \"C:\\不存在\\100%d.jpg\")",
     "Qel_CaptureImage", 0},
    {"StartRecordingVideo", {"007", "D:\\v.avi"}, L"准备使用设备 007录制视频到 D:\\v.avi",
     L"启动录制视频成功", L"启动录制视频失败(Error9)", L"Qel_StartRecording(7, \"D:\\v.avi\")",
     "Qel_StartRecording", 0},
    {"StopRecordingVideo", {"3"}, L"准备停止设备 3", L"停止设备成功", L"停止设备失败(Error9)",
     L"Qel_StopDevice(3)", "Qel_StopDevice", 0},
    {"MakeMultiPageFile", {"D:\\out.pdf", "1", "2"}, L"准备对 D:\\out.pdf执行多页文件流程(1, 2)",
     L"执行多页文件流程成功", L"执行多页文件流程失败(Error9)",
     L"Qel_MakeMultiPageFile(\"D:\\out.pdf\", 1, 2)", "Qel_MakeMultiPageFile", 2},
    {"Merge2Images", {"D:\\a.jpg", "D:\\b.jpg", "D:\\c.jpg", "1"}, L"准备将 D:\\a.jpg和 D:\\b.jpg合并到D:\\c.jpg, 合并方式为 1",
     L"合并2张图片成功", L"合并2张图片失败(Error9)",
     L"Qel_Merge2Images(\"D:\\a.jpg\", \"D:\\b.jpg\", \"D:\\c.jpg\", 1)", "Qel_Merge2Images", 3},
};

TEST_F(CaptureCommandsTest, FileCommandsLogTheirTextsAndPassThePathsUnchanged) {
  for (const FileCase& c : kFileCommands) {
    const std::wstring method = Utf8ToWide(c.method) + L"：";
    // No device runs and the paths lead nowhere: the success is forced.
    QelSim_SetResult(c.sdkOperation, 1);
    QelSim_ClearJournal();
    size_t from = LogLines().size();
    EXPECT_EQ(CallWithTexts(c.method, c.args).number, 0) << c.method;
    EXPECT_EQ(NewLogLines(from), (Lines{method + c.preparation, method + c.success}));
    EXPECT_EQ(Journal(), Lines{c.sdkCall});

    QelSim_SetResult(c.sdkOperation, 0);
    QelSim_SetLastError(9, L"");
    from = LogLines().size();
    EXPECT_EQ(CallWithTexts(c.method, c.args).number, 9) << c.method;
    EXPECT_EQ(NewLogLines(from), (Lines{method + c.preparation, method + c.failure9}));
    QelSim_SetResult(c.sdkOperation, 1);

    std::vector<std::string> args = c.args;
    args[c.numeric] = "1.5";
    QelSim_ClearJournal();
    EXPECT_EQ(CallWithTexts(c.method, args).number, -4) << c.method;
    EXPECT_EQ(Journal(), Lines{}) << c.method;
  }
}

TEST_F(CaptureCommandsTest, MakeMultiPageFileChecksTheFirstOptionFirstAndLogsOneFailure) {
  const size_t from = LogLines().size();
  EXPECT_EQ(CallWithTexts("MakeMultiPageFile", {"D:\\out.pdf", "x", "y"}).number, -4);
  EXPECT_EQ(NewLogLines(from), (Lines{L"MakeMultiPageFile：准备对 D:\\out.pdf执行多页文件流程(x, y)",
                                      L"MakeMultiPageFile：执行多页文件流程失败(Error-4)"}));
  EXPECT_EQ(Journal(), Lines{});
}

TEST_F(CaptureCommandsTest, APathThatIsNoStringReachesTheSdkAsNull) {
  QelSim_SetResult("Qel_CaptureImage", 1);  // no device runs
  const size_t from = LogLines().size();
  EXPECT_EQ(Call("CaptureImage", {host::StringArg("0"), host::IntArg(5)}).number, 0);
  EXPECT_EQ(NewLogLines(from)[0], L"CaptureImage：准备对设备 0获取图片到 (null)");
  EXPECT_EQ(Journal(), Lines{L"Qel_CaptureImage(0, null)"});
}

TEST_F(CaptureCommandsTest, StopRecordingVideoStopsTheDeviceLikeStopDevice) {
  QelSim_SetResult("Qel_StopDevice", 1);  // device 4 neither exists nor runs
  EXPECT_EQ(CallWithTexts("StopRecordingVideo", {"4"}).number, 0);
  EXPECT_EQ(CallWithTexts("StopDevice", {"4"}).number, 0);
  const Lines journal = Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0], journal[1]);
}

}  // namespace
