// The simulator's control functions are found at run time: without the
// SDK, with an SDK that is not the simulator (as the vendor's is), and with
// the simulator before it has a video window, each request says why it
// could not be made. (The console's own run shows the requests succeed.)
#include <gtest/gtest.h>

#include <string>

#include "tests/console/ConsoleRun.h"
#include "tests/util/TempFolder.h"
#include "host/SimulatorControls.h"

namespace {

// Every request fails with a message that contains `reason`.
void ExpectEveryRequestRefused(const char* reason) {
  const host::SimulatorControls simulator;
  std::string error;
  EXPECT_FALSE(simulator.PressButton(3, &error));
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(simulator.PresentFace("C:\\face.jpg", &error));
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(simulator.SendLivingResult(1, &error));
  EXPECT_NE(error.find(reason), std::string::npos) << error;
}

TEST(SimulatorControlsTest, SaysWhyARequestCannotBeMade) {
  ASSERT_EQ(GetModuleHandleW(L"QelCameraInterface.dll"), nullptr)
      << "this test program must not load the SDK by itself";
  ExpectEveryRequestRefused("QelCameraInterface.dll is not loaded");

  {
    // Any DLL of the SDK's name without the control functions stands for
    // the vendor's.
    testing_util::TempFolder folder;
    const std::wstring standIn = folder / L"QelCameraInterface.dll";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"Scribe.dll").c_str(), standIn.c_str(), FALSE));
    const HMODULE vendor = LoadLibraryW(standIn.c_str());
    ASSERT_NE(vendor, nullptr);
    ExpectEveryRequestRefused("the camera SDK is not the simulator");
    FreeLibrary(vendor);
  }

  const HMODULE simulator = LoadLibraryW((ProgramFolder() + L"QelCameraInterface.dll").c_str());
  ASSERT_NE(simulator, nullptr);
  ExpectEveryRequestRefused("the simulator has no video window yet");
  FreeLibrary(simulator);
}

}  // namespace
