// The fingerprint reader: opening and closing inside the dispatch, capture and
// match as commands.
#include "tests/commands/CommandFixture.h"

namespace {

using FingerprintCommandsTest = LoggedCommandTest;

TEST_F(FingerprintCommandsTest, OpeningLogsOnlyItsFailureAndUnderTheDispatchName) {
  size_t from = LogLines().size();
  EXPECT_EQ(Call("InitFingerRecognizer").number, 0);
  // A successful opening leaves no line at all, unlike capture and match, which log each step.
  EXPECT_EQ(NewLogLines(from), Lines{});
  // The SDK reports failure with 0; the page then receives the last error, here 21, as the result
  // of the call.
  QelSim_SetResult("Qel_InitFingerRecognizer", 0);
  QelSim_SetLastError(21, L"");
  from = LogLines().size();
  EXPECT_EQ(Call("InitFingerRecognizer").number, 21);
  EXPECT_EQ(NewLogLines(from), Lines{L"Invoke：初始化指纹仪失败(Error21)"});
}

TEST_F(FingerprintCommandsTest, ReleaseAlwaysCallsTheSdkAndGivesNoValue) {
  // The reader was not opened in this test, and the release still goes to the SDK.
  const size_t from = LogLines().size();
  const PageResult result = Call("ReleaseFingerRecognizer");
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.type, NPVariantType_Void);
  EXPECT_EQ(Journal(), Lines{L"Qel_ReleaseFingerRecognizer()"});
  EXPECT_EQ(NewLogLines(from), Lines{});
}

TEST_F(FingerprintCommandsTest, CaptureAndMatchLogTheirStepsAndReturnTheSdkCode) {
  // The reader is not open and the files are not there: the successes are forced.
  QelSim_SetResult("Qel_CaptureFinger", 1);
  // The codes are turned round on the way to the page: 1 from the SDK is a success and becomes 0,
  // while 0 from the SDK is a failure and becomes its last error.
  QelSim_SetResult("Qel_MatchFinger", 1);
  size_t from = LogLines().size();
  EXPECT_EQ(CallWithTexts("CaptureFinger", {u8"D:\\指纹\\1.dat"}).number, 0);
  EXPECT_EQ(CallWithTexts("MatchFinger", {"D:\\1.dat", "D:\\2.dat"}).number, 0);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"CaptureFinger：准备获取指纹数据到 D:\\指纹\\1.dat", L"CaptureFinger：获取指纹数据成功",
                   L"MatchFinger：准备将指纹数据 D:\\1.dat 与 D:\\2.dat 执行匹配计算",
                   L"MatchFinger：指纹数据匹配通过"}));
  EXPECT_EQ(Journal(), (Lines{L"Qel_CaptureFinger(\"D:\\指纹\\1.dat\")",
                              L"Qel_MatchFinger(\"D:\\1.dat\", \"D:\\2.dat\")"}));

  QelSim_SetResult("Qel_CaptureFinger", 0);
  QelSim_SetResult("Qel_MatchFinger", 0);
  QelSim_SetLastError(31, L"");
  from = LogLines().size();
  // A number is no text, so the path is logged as (null). No digit check applies to a path, so the
  // result is the SDK's 31 and not the -4 that StartDevice gives for the same kind of argument.
  EXPECT_EQ(Call("CaptureFinger", {host::IntArg(1)}).number, 31);
  // A match that does not pass and a call that fails look alike to the page: both are the SDK's 0,
  // answered with its last error.
  EXPECT_EQ(CallWithTexts("MatchFinger", {"D:\\1.dat", "D:\\3.dat"}).number, 31);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"CaptureFinger：准备获取指纹数据到 (null)", L"CaptureFinger：获取指纹数据失败(Error31)",
                   L"MatchFinger：准备将指纹数据 D:\\1.dat 与 D:\\3.dat 执行匹配计算",
                   L"MatchFinger：指纹数据匹配不通过(Error31)"}));
}

}  // namespace
