// The plug-in window as the camera SDK and the browser's window system use
// it: real messages sent to the window that the plug-in took over, and the
// page functions they call.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "simulator/SimulatorControl.h"
#include "tests/plugin/PluginFixture.h"

namespace {

// The SDK's messages, by the numbers it sends.
constexpr UINT kFaceImage = 50000;
// The WPARAM is a signed number that reaches the page unchanged, as an Int32.
constexpr UINT kButton = 50001;
// This message and the next raise the same page event. The outcome is in the LPARAM: a positive
// value becomes 1, zero and negative values become 0.
constexpr UINT kLiveness = 50002;
constexpr UINT kLiveness2 = 50005;

// Window procedures of our own, so that a window's procedure tells which
// window it came from.
template <int N>
LRESULT CALLBACK OwnProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A plug-in window as a browser makes it, with a procedure of its own.
class BrowserMadeWindow {
 public:
  // N selects both the class name and the procedure, so windows made with different numbers can be
  // told apart by their procedure.
  template <int N>
  static BrowserMadeWindow Make(HWND parent, int width, int height) {
    const std::wstring className = L"PluginWindowTest" + std::to_wstring(N);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // Several tests use the same N in one process, and registering a class name twice fails; an
    // existing class is therefore used as it is.
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), className.c_str(), &wc)) {
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = OwnProcedure<N>;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = className.c_str();
      RegisterClassExW(&wc);
    }
    // A child of the browser's window, so it has to be destroyed no later than its parent. The
    // procedure is stored as it was at creation, for comparison once the plug-in has replaced it
    // and put it back.
    return BrowserMadeWindow(CreateWindowExW(0, className.c_str(), L"", WS_CHILD | WS_VISIBLE, 0,
                                             0, width, height, parent, nullptr,
                                             GetModuleHandleW(nullptr), nullptr),
                             OwnProcedure<N>);
  }
  // The source gives up its handle, so that just one of the two destructors destroys the window.
  // Declaring this also rules out copies.
  BrowserMadeWindow(BrowserMadeWindow&& other) noexcept
      : handle(other.handle), procedure(other.procedure) {
    other.handle = nullptr;
  }
  ~BrowserMadeWindow() {
    if (handle != nullptr) DestroyWindow(handle);
  }

  HWND handle;
  WNDPROC procedure;

 private:
  BrowserMadeWindow(HWND h, WNDPROC p) : handle(h), procedure(p) {}
};

// Reads the procedure in force now, which is the plug-in's while an instance has the window and
// the class's own before and after.
WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// Paints the window now, as the browser's message loop would.
void Paint(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

std::wstring Journal() {
  // The first call only asks for the length, which leaves out the terminator. For
  // "Qel_ResizeVideo(0, 0, 640, 480)" that is 31, so the buffer has 32 characters and is cut back
  // to 31 afterwards.
  const int length = QelSim_ReadJournal(nullptr, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  QelSim_ReadJournal(&text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Adds the simulated camera to the fixture, along with helpers for windows and page calls.
class PluginWindowTest : public PluginTest {
 protected:
  void SetUp() override {
    // Comes before the plug-in is loaded and initialised, so that its calls meet a simulator
    // without leftovers from the previous test.
    QelSim_Reset();
    PluginTest::SetUp();
  }

  // An instance on the fixture's page whose window is taken over.
  host::InstanceHost& InstanceWithWindow() {
    host::InstanceHost& instance = NewInstance();
    EXPECT_EQ(instance.SetWindow(320, 240), NPERR_NO_ERROR);
    return instance;
  }

  // The only call of a page function so far, with one Int32 argument.
  static int32_t OnlyIntArgument(const host::Page& from, const std::string& function) {
    const std::vector<host::RecordedCall>& calls = from.CallsOf(function);
    // The sizes are tested first, so the elements are read only when they exist. On failure the
    // result is INT32_MIN, a value no test expects.
    if (calls.size() != 1 || calls[0].args.size() != 1 ||
        calls[0].args[0].type != NPVariantType_Int32) {
      ADD_FAILURE() << function << ": not one call with one Int32 (" << calls.size() << " calls)";
      return INT32_MIN;
    }
    return calls[0].args[0].intValue;
  }
};

TEST_F(PluginWindowTest, ResizingTheElementFitsTheVideoToTheClientArea) {
  host::InstanceHost& instance = InstanceWithWindow();
  // Taking over the window may already have used the camera; after clearing, the journal holds
  // just what the resize causes.
  QelSim_ClearJournal();
  ASSERT_EQ(instance.SetWindow(640, 480), NPERR_NO_ERROR);
  EXPECT_EQ(Journal(), L"Qel_ResizeVideo(0, 0, 640, 480)");
}

TEST_F(PluginWindowTest, PaintFramesTheClientAreaInDarkGreyAndNothingElse) {
  HWND window = InstanceWithWindow().Window();
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  // The pixel positions below rest on this size: with a width of 320 the last column is 319.
  ASSERT_EQ(client.right, 320);
  HDC dc = GetDC(window);
  // White everywhere first, so that a pixel the plug-in does not paint can be recognised.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(window, dc);

  // Invalidates without asking for the background to be erased, so the white survives unless the
  // plug-in paints over it.
  Paint(window);

  dc = GetDC(window);
  // The four corners and the middle of each side. The frame is one pixel wide: (0, 0) belongs to
  // it and (1, 1) does not.
  for (POINT p : {POINT{0, 0}, POINT{319, 0}, POINT{0, 239}, POINT{319, 239}, POINT{160, 0},
                  POINT{0, 120}, POINT{319, 120}, POINT{160, 239}})
    EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(64, 64, 64)) << "edge " << p.x << "," << p.y;
  for (POINT p : {POINT{1, 1}, POINT{318, 238}, POINT{160, 120}})
    EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(255, 255, 255)) << "inside " << p.x << "," << p.y;
  ReleaseDC(window, dc);
}

TEST_F(PluginWindowTest, SdkMessagesRaiseTheirPageEvents) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* function;
    int32_t argument;
  } cases[] = {
      {kButton, 3, 0, "CatchButtonMessage", 3},
      {kButton, static_cast<WPARAM>(-2), 0, "CatchButtonMessage", -2},
      {kLiveness, 0, 7, "CatchLivingRecognizeResult", 1},
      {kLiveness, 0, 0, "CatchLivingRecognizeResult", 0},
      {kLiveness, 0, -1, "CatchLivingRecognizeResult", 0},
      {kLiveness, 7, 0, "CatchLivingRecognizeResult", 0},  // the outcome is the long parameter
      {kLiveness2, 0, 7, "CatchLivingRecognizeResult", 1},
      {kLiveness2, 0, 0, "CatchLivingRecognizeResult", 0},
      {kLiveness2, 0, -1, "CatchLivingRecognizeResult", 0},
  };
  const char* const events[] = {"CatchGetFaceImage", "CatchButtonMessage",
                                "CatchLivingRecognizeResult", "CatchInitFinishedMessage"};
  // Every event is defined, not only the expected one, because a call of the wrong function has to
  // be recorded to be noticed.
  for (const char* event : events) page->DefineFunction(event);
  // The total over the four events, so that a message which raises a second event, or another one,
  // breaks the count.
  auto eventCalls = [&] {
    size_t n = 0;
    for (const char* event : events) n += page->CallsOf(event).size();
    return n;
  };
  HWND window = InstanceWithWindow().Window();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " with " << static_cast<int>(c.wParam)
                                    << ", " << c.lParam);
    const size_t before = eventCalls();
    // SendMessageW returns after the window procedure has run, so the page's call is already
    // recorded.
    SendMessageW(window, c.message, c.wParam, c.lParam);
    ASSERT_EQ(eventCalls(), before + 1) << "one event per message";
    const host::RecordedCall& call = page->CallsOf(c.function).back();
    ASSERT_EQ(call.args.size(), 1u);
    EXPECT_EQ(call.args[0].type, NPVariantType_Int32);
    // For -2 the WPARAM is 0xFFFFFFFE, which has to arrive as a signed number again.
    EXPECT_EQ(call.args[0].intValue, c.argument);
  }
  // 50003 lies between the two liveness messages, so a range check in place of single numbers
  // would be found out.
  SendMessageW(window, kLiveness + 1, 1, 1);
  // Nine cases gave nine events, and the extra message added none.
  EXPECT_EQ(eventCalls(), std::size(cases)) << "no other message raises one";
}

// The plug-in has to size its block in bytes, not characters: the four characters of the second
// path take twelve bytes. The third path holds a character that is two units in UTF-16 and four
// bytes in UTF-8, so its halves cannot be converted singly. An empty path still raises the event,
// with an empty string.
TEST_F(PluginWindowTest, FaceImagePathReachesThePageAsUtf8) {
  struct Case {
    const wchar_t* path;
    const char* utf8;
  } cases[] = {
      {L"C:\\Faces\\face1.jpg", "C:\\Faces\\face1.jpg"},
      {L"人脸照片", u8"人脸照片"},  // three UTF-8 bytes for each unit
      {L"D:\\人脸\\照片𠀀.jpg", u8"D:\\人脸\\照片𠀀.jpg"},
      {L"", ""},
  };
  page->DefineFunction("CatchGetFaceImage");
  HWND window = InstanceWithWindow().Window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const size_t before = page->CallsOf("CatchGetFaceImage").size();
    // The WPARAM carries a pointer to the text. The message is sent, not posted, so the text is in
    // place while the plug-in reads it.
    SendMessageW(window, kFaceImage, reinterpret_cast<WPARAM>(c.path), 0);
    const std::vector<host::RecordedCall>& calls = page->CallsOf("CatchGetFaceImage");
    ASSERT_EQ(calls.size(), before + 1);
    ASSERT_EQ(calls.back().args.size(), 1u);
    EXPECT_EQ(calls.back().args[0].type, NPVariantType_String);
    EXPECT_EQ(calls.back().args[0].stringValue, c.utf8);
    EXPECT_EQ(browser.OutstandingBlocks(), 0u) << "the argument's block is given back";
  }
}

TEST_F(PluginWindowTest, FaceImageIsNotRaisedWithoutMemoryForItsPath) {
  page->DefineFunction("CatchGetFaceImage");
  HWND window = InstanceWithWindow().Window();
  // Set once the window is in place, so that only the path's own allocation is refused.
  browser.refusals.memAlloc = true;
  // Creating the instance may have invoked something already, so the count is compared and not
  // taken as zero. It includes calls that fail, which the page's record alone would not show.
  const int invokes = browser.CallCount("invoke");
  SendMessageW(window, kFaceImage, reinterpret_cast<WPARAM>(L"C:\\face.jpg"), 0);
  EXPECT_EQ(browser.CallCount("invoke"), invokes);
  EXPECT_TRUE(page->CallsOf("CatchGetFaceImage").empty());
}

TEST_F(PluginWindowTest, FirstPaintRaisesInitFinishedOnce) {
  page->DefineFunction("CatchInitFinishedMessage");
  HWND window = InstanceWithWindow().Window();
  EXPECT_TRUE(page->CallsOf("CatchInitFinishedMessage").empty()) << "not before a paint";
  Paint(window);
  const std::vector<host::RecordedCall>& calls = page->CallsOf("CatchInitFinishedMessage");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].args.empty());
  // A window is painted again whenever it is uncovered or resized, so the event has to be tied to
  // the first time.
  Paint(window);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PluginWindowTest, PageWithoutInitFinishedIsCalledInVainAndNotAgain) {
  HWND window = InstanceWithWindow().Window();
  const int invokes = browser.CallCount("invoke");
  Paint(window);
  EXPECT_EQ(browser.CallCount("invoke"), invokes + 1) << "the call is made, and fails";
  // Defined too late: the attempt at the first paint has used up the event, although the call
  // failed. The next test shows the other case, where no call could be made and the event stays
  // due.
  page->DefineFunction("CatchInitFinishedMessage");
  Paint(window);
  EXPECT_TRUE(page->CallsOf("CatchInitFinishedMessage").empty());
  EXPECT_EQ(browser.CallCount("invoke"), invokes + 1);
}

TEST_F(PluginWindowTest, InitFinishedWaitsForAPaintAtWhichThePagesWindowCanBeHad) {
  struct Case {
    const char* what;
    void (*refuse)(host::Refusals&);
  } cases[] = {
      {"window object", [](host::Refusals& r) { r.windowObject = true; }},
      {"its window property", [](host::Refusals& r) { r.getProperty = {"window"}; }},
  };
  page->DefineFunction("CatchInitFinishedMessage");
  auto calls = [&] { return page->CallsOf("CatchInitFinishedMessage").size(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new instance for each case, because an instance raises the event once and would have
    // nothing left for the second round.
    HWND window = InstanceWithWindow().Window();
    // The page keeps its calls across the rounds: the first goes from 0 to 1, the second from 1 to
    // 2.
    const size_t before = calls();
    // Only now, so that the refusal meets the paint and not the creation of the instance.
    c.refuse(browser.refusals);
    Paint(window);
    EXPECT_EQ(calls(), before);
    browser.refusals = host::Refusals();
    Paint(window);
    EXPECT_EQ(calls(), before + 1);
    Paint(window);
    EXPECT_EQ(calls(), before + 1);
  }
}

// Two instances on two pages, each with a window of its own. Whichever goes
// first, the other's window keeps raising its events on its own page, and
// the window of the one that went gets its own procedure back.
TEST_F(PluginWindowTest, EachWindowServesItsOwnInstanceWhenTheOtherIsDestroyed) {
  for (int destroyed : {0, 1}) {
    SCOPED_TRACE(destroyed == 0 ? "first destroyed" : "second destroyed");
    host::Page firstPage(browser);
    host::Page secondPage(browser);
    host::Page* pages[] = {&firstPage, &secondPage};
    // Declared after the pages and before the instances, since locals are destroyed in reverse: an
    // instance gives its window back while the window exists, and the windows go before their
    // parents. Two different procedures show whether each window gets back its own.
    BrowserMadeWindow windows[] = {BrowserMadeWindow::Make<1>(firstPage.BrowserWindow(), 320, 240),
                                   BrowserMadeWindow::Make<2>(secondPage.BrowserWindow(), 320, 240)};
    host::InstanceHost first(module, firstPage);
    host::InstanceHost second(module, secondPage);
    host::InstanceHost* instances[] = {&first, &second};
    for (int i : {0, 1}) {
      pages[i]->DefineFunction("CatchButtonMessage");
      pages[i]->DefineFunction("CatchInitFinishedMessage");
      ASSERT_EQ(instances[i]->New(), NPERR_NO_ERROR);
      ASSERT_EQ(instances[i]->SetWindowHandle(windows[i].handle, 320, 240), NPERR_NO_ERROR);
    }
    // Sent when both instances are set up, so a plug-in that kept one current instance would
    // deliver both numbers to the same page. The first page must get 10 and the second 11.
    for (int i : {0, 1}) SendMessageW(windows[i].handle, kButton, 10 + i, 0);
    for (int i : {0, 1}) EXPECT_EQ(OnlyIntArgument(*pages[i], "CatchButtonMessage"), 10 + i);

    ASSERT_EQ(instances[destroyed]->Destroy(), NPERR_NO_ERROR);
    EXPECT_EQ(ProcedureOf(windows[destroyed].handle), windows[destroyed].procedure);
    const int survivor = 1 - destroyed;
    // The survivor's first paint comes after the other instance has gone, so the event must not
    // depend on anything the two shared.
    Paint(windows[survivor].handle);
    SendMessageW(windows[survivor].handle, kButton, 20, 0);
    EXPECT_EQ(pages[survivor]->CallsOf("CatchInitFinishedMessage").size(), 1u);
    ASSERT_EQ(pages[survivor]->CallsOf("CatchButtonMessage").size(), 2u);
    EXPECT_EQ(pages[survivor]->CallsOf("CatchButtonMessage").back().args[0].intValue, 20);
    // That window was never painted, so an entry here would be the survivor's event on the wrong
    // page.
    EXPECT_TRUE(pages[destroyed]->CallsOf("CatchInitFinishedMessage").empty());
    EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
  }
}

TEST_F(PluginWindowTest, DestroyHandsBackTheWindowAndItsLaterMessagesDoNothing) {
  page->DefineFunction("CatchButtonMessage");
  page->DefineFunction("CatchInitFinishedMessage");
  page->DefineFunction("CatchGetFaceImage");
  BrowserMadeWindow window = BrowserMadeWindow::Make<1>(page->BrowserWindow(), 320, 240);
  // The browser's own data in the window's user data: no record of ours.
  char browserData[64];
  std::fill(std::begin(browserData), std::end(browserData), '\x11');
  const auto browserUserData = reinterpret_cast<LONG_PTR>(browserData);
  // Set before the plug-in sees the window, so there is a value to save and to restore. Read as a
  // record by mistake, the buffer would yield nonsense pointers and not nulls.
  SetWindowLongPtrW(window.handle, GWLP_USERDATA, browserUserData);

  host::InstanceHost& instance = NewInstance();
  ASSERT_EQ(instance.SetWindowHandle(window.handle, 320, 240), NPERR_NO_ERROR);
  // Kept for later calls through CallWindowProcW, which is required because GetWindowLongPtrW may
  // return a handle in place of an address.
  const WNDPROC pluginProcedure = ProcedureOf(window.handle);
  // If the two were equal, nothing would have been taken over and the checks after Destroy would
  // prove nothing.
  ASSERT_NE(pluginProcedure, window.procedure);
  ASSERT_EQ(instance.Destroy(), NPERR_NO_ERROR);
  EXPECT_EQ(ProcedureOf(window.handle), window.procedure);
  EXPECT_EQ(GetWindowLongPtrW(window.handle, GWLP_USERDATA), browserUserData);

  // A procedure that chained onto the plug-in's may still hand it messages.
  CallWindowProcW(pluginProcedure, window.handle, kButton, 3, 0);
  CallWindowProcW(pluginProcedure, window.handle, kFaceImage,
                  reinterpret_cast<WPARAM>(L"C:\\face.jpg"), 0);
  // Gives the window an area to repaint, so that the WM_PAINT passed on next is a genuine one.
  InvalidateRect(window.handle, nullptr, FALSE);
  CallWindowProcW(pluginProcedure, window.handle, WM_PAINT, 0, 0);
  for (const char* event : {"CatchButtonMessage", "CatchInitFinishedMessage", "CatchGetFaceImage"})
    EXPECT_TRUE(page->CallsOf(event).empty()) << event;
  // The missing page calls could also be attempts that failed; this shows that no call was made
  // with the destroyed instance.
  EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
}

TEST_F(PluginWindowTest, MessagesReachOnlyTheRecordInTheWindowsUserData) {
  page->DefineFunction("CatchButtonMessage");
  host::InstanceHost& instance = InstanceWithWindow();
  HWND window = instance.Window();
  // The window's user data is the link from a message to its instance, and it is the same pointer
  // as the instance's pdata.
  const LONG_PTR record = GetWindowLongPtrW(window, GWLP_USERDATA);
  EXPECT_EQ(record, reinterpret_cast<LONG_PTR>(instance.npp()->pdata));
  // Without a record the message has no instance to go to, and the plug-in must not fall back on
  // another one.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  SendMessageW(window, kButton, 1, 0);
  EXPECT_TRUE(page->CallsOf("CatchButtonMessage").empty());
  SetWindowLongPtrW(window, GWLP_USERDATA, record);
  SendMessageW(window, kButton, 2, 0);
  // The message sent in between is lost, not delivered late, so 2 is the only call.
  EXPECT_EQ(OnlyIntArgument(*page, "CatchButtonMessage"), 2);
}

// A browser that gives two instances the same window: the first takes it
// over, and in either order of destruction the window ends with its own
// procedure.
TEST_F(PluginWindowTest, WindowGivenToTwoInstancesEndsWithItsOwnProcedure) {
  for (bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "first destroyed first" : "second destroyed first");
    BrowserMadeWindow window = BrowserMadeWindow::Make<1>(page->BrowserWindow(), 320, 240);
    host::InstanceHost first(module, *page);
    host::InstanceHost second(module, *page);
    for (host::InstanceHost* instance : {&first, &second}) {
      ASSERT_EQ(instance->New(), NPERR_NO_ERROR);
      // For the second instance the procedure in force is already the plug-in's. Were it saved as
      // the original, destroying that instance last would put the plug-in's procedure back in
      // place of the window's own.
      ASSERT_EQ(instance->SetWindowHandle(window.handle, 320, 240), NPERR_NO_ERROR);
    }
    (firstGoesFirst ? first : second).Destroy();
    (firstGoesFirst ? second : first).Destroy();
    EXPECT_EQ(ProcedureOf(window.handle), window.procedure);
  }
}

}  // namespace
