// Screenshots of a window that paints known colours, read back as PNG: the
// size, the colours, which way up, and the pixels of a child window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/console/PngFile.h"
#include "tests/util/TempFolder.h"
#include "tools/console/WindowScreenshot.h"

namespace {

const COLORREF kRed = RGB(220, 20, 30);
const COLORREF kBlue = RGB(10, 40, 200);
const COLORREF kGreen = RGB(0, 160, 60);
const COLORREF kYellow = RGB(250, 220, 0);

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const RECT area = {left, top, right, bottom};
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// The element's window: red above, blue below, a green corner at top left.
LRESULT CALLBACK PaintElement(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  Fill(dc, 0, 0, client.right, client.bottom / 2, kRed);
  Fill(dc, 0, client.bottom / 2, client.right, client.bottom, kBlue);
  Fill(dc, 0, 0, 10, 10, kGreen);
  EndPaint(window, &paint);
  return 0;
}

// A child of it, as the SDK's video would be: all yellow.
LRESULT CALLBACK PaintVideo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  Fill(dc, 0, 0, client.right, client.bottom, kYellow);
  EndPaint(window, &paint);
  return 0;
}

HWND MakeWindow(const wchar_t* className, WNDPROC procedure, DWORD style, int x, int y, int width,
                int height, HWND parent) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  return CreateWindowExW(parent == nullptr ? WS_EX_TOOLWINDOW : 0, className, L"", style, x, y,
                         width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class WindowScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown without being activated: under Wine without a window manager,
    // activating a window waits for one in vain.
    page = MakeWindow(L"ScreenshotTestPage", DefWindowProcW, WS_POPUP, 0, 0, 400, 300, nullptr);
    ShowWindow(page, SW_SHOWNOACTIVATE);
    element = MakeWindow(L"ScreenshotTestElement", PaintElement,
                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 20, 10, 160, 120, page);
    video = MakeWindow(L"ScreenshotTestVideo", PaintVideo, WS_CHILD | WS_VISIBLE, 100, 60, 40, 30,
                       element);
    ASSERT_NE(video, nullptr);
    RedrawWindow(page, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  void TearDown() override {
    if (page != nullptr) DestroyWindow(page);
  }

  HWND page = nullptr;
  HWND element = nullptr;
  HWND video = nullptr;
  testing_util::TempFolder folder;
};

TEST_F(WindowScreenshotTest, ThePictureIsTheWindowWithItsChildrenTheRightWayUp) {
  const std::wstring path = folder / L"element.png";
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(console::SaveWindowScreenshot(element, path, &width, &height, &error)) << error;
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);

  const DecodedPng png = DecodePng(path);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 160u);
  EXPECT_EQ(png.height, 120u);
  EXPECT_EQ(png.PixelAt(4, 4), kGreen);
  EXPECT_EQ(png.PixelAt(150, 4), kRed);
  EXPECT_EQ(png.PixelAt(4, 110), kBlue);
  EXPECT_EQ(png.PixelAt(50, 59), kRed);
  EXPECT_EQ(png.PixelAt(50, 60), kBlue);
  EXPECT_EQ(png.PixelAt(120, 75), kYellow) << "the child window's pixels are in the picture";
}

TEST_F(WindowScreenshotTest, FailuresLeaveNoFile) {
  int width = 0, height = 0;
  std::string error;
  const std::wstring inMissingFolder = folder / L"missing\\shot.png";
  EXPECT_FALSE(console::SaveWindowScreenshot(element, inMissingFolder, &width, &height, &error));
  EXPECT_NE(error.find("the PNG encoder failed to open the file"), std::string::npos) << error;
  EXPECT_FALSE(testing_util::Exists(inMissingFolder));

  DestroyWindow(page);
  page = nullptr;
  error.clear();
  const std::wstring ofGoneWindow = folder / L"gone.png";
  EXPECT_FALSE(console::SaveWindowScreenshot(element, ofGoneWindow, &width, &height, &error));
  EXPECT_EQ(error, "the plug-in window is gone");
  EXPECT_FALSE(testing_util::Exists(ofGoneWindow));
}

}  // namespace
