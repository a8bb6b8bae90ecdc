// The camera's own messages reach the window of the last successful start.
#include <windows.h>

#include "tests/simulator/SimulatorTesting.h"

namespace {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::wstring path;
};
std::vector<Received> received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= kQelMessageFaceImage && message <= kQelMessageLiveness2) {
    Received r{message, wParam, lParam, L""};
    if (message == kQelMessageFaceImage) r.path = reinterpret_cast<const wchar_t*>(wParam);
    received.push_back(r);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class DeviceEventsTest : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    received.clear();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = L"SimulatorEventsTestWindow";
    RegisterClassW(&windowClass);
    window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 64, 48, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    SimulatorTest::TearDown();
  }
  HWND window = nullptr;
};

TEST_F(DeviceEventsTest, EventsGoToTheWindowOfTheLastSuccessfulStart) {
  EXPECT_FALSE(QelSim_PressButton(3)) << "no video window yet";
  QelSim_SetResult("Qel_StartDevice", 0);
  Qel_StartDevice(0, window);
  EXPECT_FALSE(QelSim_PressButton(3)) << "a failed start keeps no window";
  QelSim_SetResult("Qel_StartDevice", 1);
  ASSERT_NE(Qel_StartDevice(0, window), 0);

  EXPECT_TRUE(QelSim_PressButton(3));
  EXPECT_TRUE(QelSim_PresentFace(L"C:\\人脸\\1.jpg"));
  EXPECT_TRUE(QelSim_SendLivingResult(-1));
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].message, kQelMessageButton);
  EXPECT_EQ(received[0].wParam, 3u);
  EXPECT_EQ(received[1].message, kQelMessageFaceImage);
  EXPECT_EQ(received[1].path, L"C:\\人脸\\1.jpg");
  EXPECT_EQ(received[2].message, kQelMessageLiveness);
  EXPECT_EQ(received[2].lParam, -1);

  DestroyWindow(window);
  window = nullptr;
  EXPECT_FALSE(QelSim_PressButton(4)) << "the window is gone";
}

}  // namespace
