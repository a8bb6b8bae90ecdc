// Faults armed on purpose: the operation's Nth call ends the process with an
// access violation or never returns; the calls before it, and those of
// other operations, answer as usual. Each fault runs in a child process
// (a death test, one to a test: the child runs the test again up to it),
// whose exit code says what happened.
#include "SimulatorTesting.h"

#include "tests/util/TempFolder.h"

namespace {

constexpr int kCallsAnswered = 7;  // the child's code when the fault never came
constexpr int kStillInTheCall = 8;

// The child's exit code is the exception's code: no debugger, no dialog.
LONG WINAPI ExitWithExceptionCode(EXCEPTION_POINTERS* exception) {
  ExitProcess(exception->ExceptionRecord->ExceptionCode);
}

// Calls Qel_GetDeviceCount `calls` times, checking that each before the
// faulty one answers the device count, then exits with kCallsAnswered.
[[noreturn]] void CallDeviceCount(int calls) {
  SetUnhandledExceptionFilter(ExitWithExceptionCode);
  for (int i = 0; i < calls; ++i) {
    if (Qel_GetDeviceCount() != 1) ExitProcess(1);
    if (Qel_GetResolution(0, 0, nullptr, nullptr) < 0) ExitProcess(2);  // another operation counts apart
  }
  ExitProcess(kCallsAnswered);
}

DWORD WINAPI CallDeviceCountTwice(void*) { CallDeviceCount(2); }

bool IsAccessViolation(int status) { return static_cast<DWORD>(status) == EXCEPTION_ACCESS_VIOLATION; }

using Faults = SimulatorTest;

TEST_F(Faults, ACrashComesOnItsCallAsAnAccessViolation) {
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimCrash, 3));
  EXPECT_EXIT(CallDeviceCount(3), IsAccessViolation, "");
}

TEST_F(Faults, NoneBeforeItsCall) {
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimCrash, 3));
  EXPECT_EXIT(CallDeviceCount(2), ::testing::ExitedWithCode(kCallsAnswered), "");
}

TEST_F(Faults, AHangNeverReturns) {
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimHang, 2));
  EXPECT_EXIT(
      {
        const HANDLE call = CreateThread(nullptr, 0, CallDeviceCountTwice, nullptr, 0, nullptr);
        ExitProcess(WaitForSingleObject(call, 1500) == WAIT_TIMEOUT ? kStillInTheCall : 0);
      },
      ::testing::ExitedWithCode(kStillInTheCall), "");
}

TEST_F(Faults, Disarmed) {
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimCrash, 1));
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimNoFault, 0));
  EXPECT_EXIT(CallDeviceCount(3), ::testing::ExitedWithCode(kCallsAnswered), "");
}

TEST_F(Faults, GoneWithAReset) {
  ASSERT_TRUE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimCrash, 1));
  QelSim_Reset();
  EXPECT_EXIT(CallDeviceCount(3), ::testing::ExitedWithCode(kCallsAnswered), "");
}

TEST_F(Faults, BadArgumentsRefused) {
  EXPECT_FALSE(QelSim_SetFault("Qel_Bogus", kQelSimCrash, 1));
  EXPECT_FALSE(QelSim_SetFault(nullptr, kQelSimCrash, 1));
  EXPECT_FALSE(QelSim_SetFault("Qel_GetDeviceCount", 3, 1));
  EXPECT_FALSE(QelSim_SetFault("Qel_GetDeviceCount", kQelSimHang, 0));
}

TEST_F(Faults, AScenarioArmsThem) {
  testing_util::TempFolder folder;
  ASSERT_TRUE(testing_util::WriteBytes(folder / L"faults.ini", "[faults]\nQel_GetDeviceCount = crash 2\n"));
  ASSERT_TRUE(QelSim_LoadScenario((folder / L"faults.ini").c_str()));
  EXPECT_EXIT(CallDeviceCount(2), IsAccessViolation, "");
}

}  // namespace
