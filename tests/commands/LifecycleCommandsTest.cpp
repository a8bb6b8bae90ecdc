// InitDevice, StartDevice, StopDevice, ReleaseDevice and GetDeviceCount: what
// the page receives, what the SDK is asked and what the log says.
#include "tests/commands/CommandFixture.h"

namespace {

using LifecycleCommandsTest = LoggedCommandTest;

TEST_F(LifecycleCommandsTest, InitDeviceLogsTheVersionInTheProfileLogFolder) {
  EXPECT_TRUE(testing_util::IsFolder(LogFolder()));
  // The test makes no call of its own: the one line comes from the InitDevice that has already run
  // when the test body starts.
  EXPECT_EQ(LogLines(), Lines{L"InitDevice：控件初始化成功。当前版本号 3.0.47.0"});
}

// The expected device is kept as text because it is pasted straight into the journal line. A null
// pointer also selects the branch of the loop that expects -4.
struct StartCase {
  const char* index;
  const wchar_t* sdkDevice;  // null: the SDK is not called
};

TEST_F(LifecycleCommandsTest, StartDeviceChecksItsIndexAndHandsTheWindowToTheSdk) {
  // Only digits are accepted. Leading zeros fall away (007 is 7), an empty text counts as 0, and a
  // number too large for an int stops at 2147483647. A letter, a sign, a space or a decimal point
  // makes the whole text invalid, even when digits stand beside it.
  const StartCase cases[] = {
      {"0", L"0"},          {"", L"0"},        {"007", L"7"},
      {"99999999999", L"2147483647"},          {"2147483647", L"2147483647"},
      {"1a", nullptr},      {"-1", nullptr},   {" 1", nullptr},
      {"1.5", nullptr},
  };
  QelSim_SetResult("Qel_StartDevice", 1);  // devices 7 and 2147483647 do not exist
  for (const StartCase& c : cases) {
    // The journal is compared as a whole, so the calls of the previous case have to go first.
    QelSim_ClearJournal();
    const size_t from = LogLines().size();
    const PageResult result = CallWithTexts("StartDevice", {c.index});
    const std::wstring index = Utf8ToWide(c.index);
    if (c.sdkDevice == nullptr) {
      EXPECT_EQ(result.number, -4) << c.index;
      // The log shows the text as the page wrote it, not the number read from it: for "007" the
      // line ends in 007 while the SDK receives 7.
      EXPECT_EQ(NewLogLines(from), (Lines{L"StartDevice：准备启动设备 " + index,
                                          L"StartDevice：启动设备失败(Error-4)"}))
          << c.index;
      EXPECT_EQ(Journal(), Lines{}) << c.index;
    } else {
      EXPECT_EQ(result.number, 0) << c.index;
      EXPECT_EQ(NewLogLines(from),
                (Lines{L"StartDevice：准备启动设备 " + index, L"StartDevice：启动设备成功"}))
          << c.index;
      EXPECT_EQ(Journal(), Lines{std::wstring(L"Qel_StartDevice(") + c.sdkDevice + L", " +
                                 WindowHandleText() + L")"})
          << c.index;
    }
  }
}

TEST_F(LifecycleCommandsTest, AnSdkFailureReturnsAndLogsTheSdkCode) {
  QelSim_SetResult("Qel_StartDevice", 0);
  QelSim_SetResult("Qel_StopDevice", 0);
  QelSim_SetLastError(3, L"device busy");
  const size_t from = LogLines().size();
  EXPECT_EQ(CallWithTexts("StartDevice", {"1"}).number, 3);
  EXPECT_EQ(CallWithTexts("StopDevice", {"1"}).number, 3);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"StartDevice：准备启动设备 1", L"StartDevice：启动设备失败(Error3)",
                   L"StopDevice：准备停止设备 1", L"StopDevice：停止设备失败(Error3)"}));
  // The error is asked for right after the call that failed and before the next command, so each
  // code belongs to its own call.
  EXPECT_EQ(Journal(), (Lines{L"Qel_StartDevice(1, " + WindowHandleText() + L")",
                              L"Qel_GetLastError(buffer, &0)", L"Qel_StopDevice(1)",
                              L"Qel_GetLastError(buffer, &0)"}));

  // A reported code of 0 reads as success to the page; only the log differs.
  QelSim_SetLastError(0, L"");
  EXPECT_EQ(CallWithTexts("StartDevice", {"1"}).number, 0);
  EXPECT_EQ(LogLines().back(), L"StartDevice：启动设备失败(Error0)");
}

TEST_F(LifecycleCommandsTest, StopDeviceStopsTheNamedDevice) {
  QelSim_SetResult("Qel_StopDevice", 1);  // device 2 neither exists nor runs
  const size_t from = LogLines().size();
  EXPECT_EQ(CallWithTexts("StopDevice", {"2"}).number, 0);
  // The bad index still gets its preparation and failure lines, but the journal below holds only
  // the call for device 2.
  EXPECT_EQ(CallWithTexts("StopDevice", {"x"}).number, -4);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"StopDevice：准备停止设备 2", L"StopDevice：停止设备成功",
                   L"StopDevice：准备停止设备 x", L"StopDevice：停止设备失败(Error-4)"}));
  EXPECT_EQ(Journal(), Lines{L"Qel_StopDevice(2)"});
}

TEST_F(LifecycleCommandsTest, GetDeviceCountLogsTheFirstCountAndReturnsTheSecond) {
  // Two different answers show which SDK call feeds what: the first, 2, goes into the log line,
  // and the second, 5, goes to the page. With equal answers a swap would not be noticed.
  const int counts[] = {2, 5};
  QelSim_QueueResults("Qel_GetDeviceCount", counts, 2);
  const size_t from = LogLines().size();
  const PageResult result = Call("GetDeviceCount");
  EXPECT_EQ(result.type, NPVariantType_Int32);
  EXPECT_EQ(result.number, 5);
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"GetDeviceCount：准备获取设备数量", L"GetDeviceCount：当前设备数量为 2"}));
  // Two calls belong to one page call. Asking only once would change both this journal and the
  // number returned above.
  EXPECT_EQ(Journal(), (Lines{L"Qel_GetDeviceCount()", L"Qel_GetDeviceCount()"}));
}

TEST_F(LifecycleCommandsTest, ReleaseDeviceIsUndefinedAndStopsTheLog) {
  // The SDK's 0 makes no difference to this command: the page gets undefined and the log gets the
  // same closing line.
  QelSim_SetResult("Qel_ReleaseDevice", 0);
  const size_t from = LogLines().size();
  const PageResult result = Call("ReleaseDevice");
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.type, NPVariantType_Void);
  EXPECT_EQ(Journal(), Lines{L"Qel_ReleaseDevice()"});
  // Commands still run while the log is stopped; their lines are dropped.
  QelSim_SetResult("Qel_StartDevice", 1);  // after a release the camera needs InitDevice
  EXPECT_EQ(CallWithTexts("StartDevice", {"0"}).number, 0);
  // The two lines of the StartDevice call are absent, although that call returned 0 to the page.
  EXPECT_EQ(NewLogLines(from),
            (Lines{L"ReleaseDevice：准备释放设备", L"ReleaseDevice：释放设备成功"}));
}

TEST_F(LifecycleCommandsTest, ASecondInitDeviceRestartsTheSameWriter) {
  Call("ReleaseDevice");
  // The first writer stays with its folder, whatever the profile says now.
  testing_util::TempFolder otherProfile;
  // The profile changes before the second InitDevice, so a writer that looked up its folder again
  // would show itself by creating a log folder here.
  SetEnvironmentVariableW(L"USERPROFILE", otherProfile.path().c_str());
  EXPECT_EQ(Call("InitDevice").number, 0);
  QelSim_SetResult("Qel_StopDevice", 1);  // no device was started
  EXPECT_EQ(CallWithTexts("StopDevice", {"0"}).number, 0);
  EXPECT_FALSE(testing_util::Exists(otherProfile / L"npVistrelLog"));
  const Lines lines = LogLines();
  // One line from the first InitDevice, two from the release, one from the second InitDevice and
  // two from StopDevice make six, so the second start is at index 3 and the last line at index 5.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], L"InitDevice：控件初始化成功。当前版本号 3.0.47.0");
  EXPECT_EQ(lines[5], L"StopDevice：停止设备成功");
  // The environment belongs to the whole process, so without this line later tests would inherit
  // the other folder.
  SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
}

using InitDeviceTest = CommandTest;

TEST_F(InitDeviceTest, AnSdkThatDoesNotInitialiseGivesOneHundredAndNoLog) {
  QelSim_SetResult("Qel_InitDevice", 0);
  // The page gets a fixed 100 and not an SDK error: the journal below shows that the SDK was not
  // asked for its last error.
  EXPECT_EQ(Call("InitDevice").number, 100);
  EXPECT_EQ(Journal(), Lines{L"Qel_InitDevice()"});
  EXPECT_FALSE(testing_util::Exists(LogFolder()));
  // Commands run without a log and leave no line anywhere.
  QelSim_SetResult("Qel_StartDevice", 1);  // the camera was not initialised
  EXPECT_EQ(CallWithTexts("StartDevice", {"0"}).number, 0);
  EXPECT_EQ(Call("GetVersion").text, "");
  // Counts the whole profile folder and not just the log folder, so a line written to some other
  // place in it would be noticed too.
  EXPECT_EQ(testing_util::CountEntries(profile.path()), 0);
}

TEST_F(InitDeviceTest, AProfileFolderThatIsMissingMakesTheLogFallBackToTheProfileText) {
  // The check cannot make sure of a profile under a file: the writer then
  // gets the profile text itself, and cannot write there either.
  testing_util::WriteBytes(profile / L"file", "x");
  // A path below an ordinary file cannot be created as a folder, which makes the failure certain
  // on every machine.
  SetEnvironmentVariableW(L"USERPROFILE", (profile / L"file\\profile").c_str());
  // A log that cannot be written is no reason to fail: both commands still return 0.
  EXPECT_EQ(Call("InitDevice").number, 0);
  EXPECT_EQ(CallWithTexts("StartDevice", {"0"}).number, 0);
  // The single entry is the file written above.
  EXPECT_EQ(testing_util::CountEntries(profile.path()), 1);
  SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
}

TEST_F(InitDeviceTest, AnObjectHadBeforeTheWindowLearnsTheWindowWhenItComes) {
  host::InstanceHost& late = NewInstance();
  // The order matters: the object is fetched while the instance has no window. An object that kept
  // the handle from its creation would later hand the SDK a stale one.
  NPObject* lateObject = ScriptableObjectOf(late);
  ASSERT_NE(lateObject, nullptr);
  ASSERT_EQ(late.SetWindow(200, 100), NPERR_NO_ERROR);
  QelSim_ClearJournal();
  const std::string index = "0";  // the argument points into it
  const NPVariant device = host::StringArg(index);
  host::OwnedVariant result(browser);
  ASSERT_TRUE(browser.ScriptCall(late.npp(), lateObject, "StartDevice", {device}, &result));
  wchar_t handle[16];
  // Eight hexadecimal digits with the prefix and the terminator take 11 of the 16 characters. The
  // cast to 32 bits loses nothing, since Windows window handles carry only 32 significant bits
  // even in a 64-bit process.
  swprintf(handle, 16, L"0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(late.Window())));
  EXPECT_EQ(JournalOf(L"Qel_StartDevice"),
            Lines{std::wstring(L"Qel_StartDevice(0, ") + handle + L")"});
}

}  // namespace
