// The live video of a started device: our window inside the one given,
// painted with the moving scene, following Qel_ResizeVideo, gone with
// Qel_StopDevice by a dark picture that says so; the liveness outcome arrives at the given window after
// the time-out. Pixels are read back from the video window with BitBlt.
#include "ImageFiles.h"
#include "tests/support/WindowPixels.h"
#include "SimulatorTesting.h"

namespace {

using testing_util::WindowPixels;

// A window procedure gets no test object, so it records into a variable of the file; SetUp empties
// it, which keeps one test's messages out of the next.
std::vector<MSG> cameraMessages;

// Records the messages from kQelMessageFaceImage to kQelMessageLiveness2 by their numeric range
// and answers them with 0; the others get the default handling. The window handle is kept too, so
// that a test can tell which window a message was sent to.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= kQelMessageFaceImage && message <= kQelMessageLiveness2) {
    cameraMessages.push_back(MSG{window, message, wParam, lParam, 0, {}});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class LiveVideo : public CameraTest {
 protected:
  // The base class goes first, because the window whose procedure is replaced here comes from it.
  // The tests find a running video right after this, with no start of their own.
  void SetUp() override {
    CameraTest::SetUp();
    cameraMessages.clear();
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProcedure));
  }
  // Looked up afresh on each call, so after a restart it gives the new video window, and null when
  // the given window has no child.
  HWND Video() const { return GetWindow(window, GW_CHILD); }
  RECT VideoArea() const {
    RECT area = {};
    GetWindowRect(Video(), &area);
    // GetWindowRect answers in screen coordinates; the rectangle is passed as its two corner
    // points to bring it into the given window's client area.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    return area;
  }
};

TEST_F(LiveVideo, TheSceneIsPaintedInsideTheWindowsFrameAndMoves) {
  const HWND video = Video();
  ASSERT_NE(video, nullptr);
  const RECT area = VideoArea();
  // The video lies one pixel inside its rectangle on each side: 0, 0, 320, 240 becomes 1, 1, 319,
  // 239.
  EXPECT_EQ(area.left, 1);
  EXPECT_EQ(area.top, 1);
  EXPECT_EQ(area.right, 319);
  EXPECT_EQ(area.bottom, 239);
  std::vector<std::uint32_t> first;
  // More than 16 colours tells the painted scene from a blank window. The last picture read stays
  // in first for the comparison below, hence ASSERT.
  ASSERT_TRUE(PumpUntil([&] {
    first = WindowPixels(video);
    return DistinctColours(first) > 16;
  })) << "the video stays one colour";
  EXPECT_TRUE(PumpUntil([&] { return WindowPixels(video) != first; })) << "a still picture";
}

TEST_F(LiveVideo, ResizeMovesTheVideo) {
  // The arguments are left, top, right and bottom, not a size: 10, 20, 110, 100 less the one-pixel
  // frame gives 11, 21, 109, 99.
  ASSERT_EQ(1, Qel_ResizeVideo(10, 20, 110, 100));
  const RECT area = VideoArea();
  EXPECT_EQ(area.left, 11);
  EXPECT_EQ(area.top, 21);
  EXPECT_EQ(area.right, 109);
  EXPECT_EQ(area.bottom, 99);
  // A right edge of 5 lies left of the left edge at 10, so the rectangle is refused.
  EXPECT_EQ(0, Qel_ResizeVideo(10, 20, 5, 100));
  EXPECT_EQ(kQelSimBadRectangle, LastErrorCode());
  // The extremes are held within the window system's coordinates.
  EXPECT_EQ(1, Qel_ResizeVideo(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647));
  // The width of that rectangle, 4294967295, does not fit an int; the video window has to outlive
  // such a call.
  EXPECT_TRUE(IsWindow(Video()));
}

// A stopped camera leaves no frame that could pass for live video: the
// window turns dark, says so and stops changing; a new start replaces it.
TEST_F(LiveVideo, StopAndReleaseLeaveAStoppedPictureThatTheNextStartReplaces) {
  // Over nine tenths of the pixels have the dark colour, and more than two colours are present, so
  // a plain dark window without its words does not pass. Of 318 x 238 = 75684 pixels, at least
  // 68116 must be dark.
  const auto isStoppedPicture = [](const std::vector<std::uint32_t>& pixels) {
    const size_t dark = static_cast<size_t>(std::count(pixels.begin(), pixels.end(),
                                                       std::uint32_t{0x18181C}));
    return !pixels.empty() && dark * 10 > pixels.size() * 9 && DistinctColours(pixels) > 2;
  };
  // The first round starts a device that already runs, and the second one that the first round
  // left running; both calls must accept that.
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "ReleaseDevice" : "StopDevice");
    ASSERT_EQ(1, Qel_InitDevice());
    ASSERT_EQ(1, Qel_StartDevice(0, window));
    const HWND video = Video();
    ASSERT_TRUE(PumpUntil([&] { return DistinctColours(WindowPixels(video)) > 16; }));
    ASSERT_EQ(1, release ? Qel_ReleaseDevice() : Qel_StopDevice(0));
    ASSERT_TRUE(IsWindow(video));
    std::vector<std::uint32_t> stopped;
    // The picture may change only once messages are pumped, so it is waited for rather than read
    // at once.
    EXPECT_TRUE(PumpUntil([&] {
      stopped = WindowPixels(video);
      return isStoppedPicture(stopped);
    })) << "the last frame stays";
    // The condition never holds, which makes this a plain wait that gives a running animation time
    // to show itself.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(WindowPixels(video), stopped) << "a stopped picture that still moves";
    EXPECT_EQ(1, Qel_ResizeVideo(0, 0, 320, 240)) << "nothing to move before a start";

    ASSERT_EQ(1, Qel_InitDevice());
    ASSERT_EQ(1, Qel_StartDevice(0, window));
    // The variable still names the window from before the stop; the start must have destroyed it,
    // and Video() now finds its successor.
    EXPECT_FALSE(IsWindow(video)) << "the stopped picture stays beside the new video";
    ASSERT_NE(Video(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return DistinctColours(WindowPixels(Video())) > 16; }));
  }
}

TEST_F(LiveVideo, CameraMessagesGoToTheGivenWindowNotToTheVideo) {
  // Nothing is pumped before the check, so the message must have reached the window by the time
  // the call returns.
  EXPECT_TRUE(QelSim_PressButton(7));
  ASSERT_EQ(cameraMessages.size(), 1u);
  EXPECT_EQ(cameraMessages[0].hwnd, window);
  EXPECT_EQ(cameraMessages[0].message, kQelMessageButton);
  EXPECT_EQ(cameraMessages[0].wParam, 7u);
}

TEST_F(LiveVideo, TheLivenessOutcomeArrivesAfterTheTimeOut) {
  ASSERT_EQ(1, Qel_StartLivingRecognize(0, 1, 100));
  EXPECT_TRUE(cameraMessages.empty()) << "not before the messages are pumped";
  ASSERT_TRUE(PumpUntil([] { return !cameraMessages.empty(); }));
  EXPECT_EQ(cameraMessages[0].hwnd, window);
  EXPECT_EQ(cameraMessages[0].message, kQelMessageLiveness);
  EXPECT_EQ(cameraMessages[0].lParam, 1);

  testing_util::TempFolder scenarioFolder;
  ASSERT_TRUE(testing_util::WriteBytes(scenarioFolder / L"s.ini", "[liveness]\noutcome = 0\n"));
  ASSERT_TRUE(QelSim_LoadScenario((scenarioFolder / L"s.ini").c_str()));
  // Without this the first outcome would satisfy the next wait at once.
  cameraMessages.clear();
  ASSERT_EQ(1, Qel_StartLivingRecognize(0, 0, 0));
  ASSERT_TRUE(PumpUntil([] { return !cameraMessages.empty(); }));
  EXPECT_EQ(cameraMessages[0].lParam, 0);
  // Pumps on after the first message, so that a second outcome would be counted.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(cameraMessages.size(), 1u) << "one outcome per check";
}

TEST_F(LiveVideo, LivenessRefusals) {
  struct Case {
    int device;
    int policy;
    int timeout;
    int code;
  };
  const Case cases[] = {
      {0, 3, 100, kQelSimBadLivenessPolicy}, {0, -1, 100, kQelSimBadLivenessPolicy},
      {0, 0, -1, kQelSimBadLivenessTimeout}, {0, 0, 60001, kQelSimBadLivenessTimeout},
      {1, 0, 100, kQelSimNoSuchDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(0, Qel_StartLivingRecognize(c.device, c.policy, c.timeout));
    EXPECT_EQ(c.code, LastErrorCode());
  }
  // Starting with a null window succeeds, but liveness then has no window to report to. After the
  // stop below the code is kQelSimNotStarted instead, so that state is reported ahead of the
  // missing window.
  ASSERT_EQ(1, Qel_StartDevice(0, nullptr));
  EXPECT_EQ(nullptr, Video()) << "a start without a window ends the video in the old one";
  EXPECT_EQ(0, Qel_StartLivingRecognize(0, 0, 100));
  EXPECT_EQ(kQelSimNoVideoWindow, LastErrorCode());
  ASSERT_EQ(1, Qel_StopDevice(0));
  EXPECT_EQ(0, Qel_StartLivingRecognize(0, 0, 100));
  EXPECT_EQ(kQelSimNotStarted, LastErrorCode());
  EXPECT_TRUE(cameraMessages.empty());
}

TEST_F(LiveVideo, StartRefusals) {
  ASSERT_EQ(1, Qel_ReleaseDevice());
  // The stopped picture's handle; the refused starts below must neither remove that window nor put
  // another in its place.
  const HWND stopped = Video();
  EXPECT_EQ(0, Qel_StartDevice(0, window));
  EXPECT_EQ(kQelSimNotInitialised, LastErrorCode());
  ASSERT_EQ(1, Qel_InitDevice());
  EXPECT_EQ(0, Qel_StartDevice(1, window));
  EXPECT_EQ(kQelSimNoSuchDevice, LastErrorCode());
  EXPECT_EQ(0, Qel_StartDevice(0, reinterpret_cast<HWND>(0x7FFF0)));
  EXPECT_EQ(kQelSimNotAWindow, LastErrorCode());
  EXPECT_EQ(0, Qel_StartDevice(0, GetDesktopWindow()));
  EXPECT_EQ(kQelSimNotAWindow, LastErrorCode()) << "a window of another process";
  EXPECT_EQ(stopped, Video()) << "a refused start made a video";
}

TEST_F(LiveVideo, AWindowDestroyedUnderTheVideoLeavesTheCameraUsable) {
  const HWND video = Video();
  // Destroying a window destroys its children, so the video goes with it. The device still counts
  // as started: liveness is refused for want of a window, not as not started, and the stop
  // succeeds.
  ASSERT_TRUE(DestroyWindow(window));
  window = nullptr;
  EXPECT_FALSE(IsWindow(video));
  EXPECT_FALSE(QelSim_PressButton(1));
  EXPECT_EQ(0, Qel_StartLivingRecognize(0, 0, 100));
  EXPECT_EQ(kQelSimNoVideoWindow, LastErrorCode());
  EXPECT_EQ(1, Qel_StopDevice(0));
}

}  // namespace
