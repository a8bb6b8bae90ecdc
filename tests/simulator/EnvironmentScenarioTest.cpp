// The scenario named by QELSIM_SCENARIO is loaded when the simulator is
// first used. That happens once a process, so the test runs this program
// again, for this test alone, with the variable set: the child checks what
// the scenario set before anything else used the simulator.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/SimulatorControl.h"
#include "tests/util/TempFolder.h"

namespace {

const wchar_t kChildMarker[] = L"QELSIM_TEST_ENVIRONMENT_CHILD";

bool IsChild() { return GetEnvironmentVariableW(kChildMarker, nullptr, 0) > 0; }

// The child's exit code, or -1 when it could not be run.
int RunChild(const std::wstring& scenario) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = std::wstring(L"\"") + program +
                         L"\" --gtest_filter=EnvironmentScenario.IsLoadedAtTheFirstCall";
  SetEnvironmentVariableW(kChildMarker, L"1");
  SetEnvironmentVariableW(L"QELSIM_SCENARIO", scenario.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildMarker, nullptr);
  SetEnvironmentVariableW(L"QELSIM_SCENARIO", nullptr);
  if (!started) return -1;
  DWORD exitCode = 1;
  WaitForSingleObject(child.hProcess, 60000);
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(exitCode);
}

TEST(EnvironmentScenario, IsLoadedAtTheFirstCall) {
  if (IsChild()) {
    EXPECT_EQ(3, Qel_GetDeviceCount());
    wchar_t detail[kQelDeviceDetailCapacity] = {};
    ASSERT_EQ(1, Qel_GetDeviceDetails(kQelDetailType, detail));
    EXPECT_STREQ(L"from the environment", detail);
    QelSim_Reset();
    EXPECT_EQ(1, Qel_GetDeviceCount()) << "a reset brings the built-in defaults back";
    return;
  }
  testing_util::TempFolder folder;
  ASSERT_TRUE(testing_util::WriteBytes(folder / L"env.ini",
                                       "[device]\ncount = 3\ntype = from the environment\n"));
  EXPECT_EQ(0, RunChild(folder / L"env.ini"));
}

}  // namespace
