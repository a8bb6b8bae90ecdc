#include "simulator/VideoWindow.h"

#include <algorithm>

#include "commands/sdk/QelCameraInterface.h"
#include "simulator/CameraFrame.h"
#include "simulator/LatinFont.h"
#include "simulator/Simulator.h"

namespace {

const wchar_t kClassName[] = L"QelSimVideoWindow";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kLivenessTimer = 2;
constexpr UINT kArmLiveness = WM_APP + 0x151;  // wParam: time-out, lParam: outcome
constexpr UINT kCloseVideo = WM_APP + 0x152;
constexpr UINT kShowStopped = WM_APP + 0x153;
// Extra window bytes: the pending liveness outcome, the frame timer's
// interval, whether the camera has stopped.
constexpr int kOutcomeSlot = 0;
constexpr int kIntervalSlot = sizeof(LONG_PTR);
constexpr int kStoppedSlot = 2 * sizeof(LONG_PTR);

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

bool OwnThread(HWND window) {
  return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

RECT InsideBorder(const RECT& area) {
  RECT inside = area;
  if (inside.right - inside.left > 2) {
    ++inside.left;
    --inside.right;
  }
  if (inside.bottom - inside.top > 2) {
    ++inside.top;
    --inside.bottom;
  }
  return inside;
}

UINT FrameInterval(const CameraSettings& settings) {
  return static_cast<UINT>(1000 / std::max(1, settings.deviceProperties[kDeviceFrameRate]));
}

void DrawOverlay(HDC dc, int left, int top, const RECT& cutArea, bool recording) {
  if (cutArea.right > cutArea.left) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(40, 220, 60));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left + cutArea.left, top + cutArea.top, left + cutArea.right,
              top + cutArea.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (recording) {
    HBRUSH red = CreateSolidBrush(RGB(230, 20, 20));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, left + 6, top + 6, left + 18, top + 18);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(230, 20, 20));
    TextOutW(dc, left + 22, top + 4, L"REC", 3);
  }
}

// What a camera's window shows once the camera has stopped: no frame that
// could pass for live video, and a word saying so.
void PaintStopped(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  HBRUSH dark = CreateSolidBrush(RGB(24, 24, 28));
  FillRect(dc, &client, dark);
  DeleteObject(dark);
  HFONT font = CreateLatinFont(std::max<LONG>(12, client.bottom / 16), true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(200, 200, 200));
  DrawTextW(dc, L"Video stopped", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(window, &paint);
}

void Paint(HWND window) {
  if (GetWindowLongPtrW(window, kStoppedSlot) != 0) {
    PaintStopped(window);
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  CameraSettings settings;
  bool recording = false;
  {
    LockedSimulator simulator;
    settings = simulator->device.settings;
    recording = simulator->device.recorder != nullptr;
  }
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    int frameWidth = 0, frameHeight = 0;
    FitFrame(settings, width, height, &frameWidth, &frameHeight);
    Image frame;
    RECT cutArea;
    if (MakeVideoFrame(settings, SceneNow(settings.width, settings.height), frameWidth, frameHeight,
                       &frame, &cutArea)) {
      const int left = (width - frame.width) / 2;
      const int top = (height - frame.height) / 2;
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = frame.width;
      info.bmiHeader.biHeight = -frame.height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(memory, left, top, frame.width, frame.height, 0, 0, 0, frame.height,
                        frame.pixels.data(), &info, DIB_RGB_COLORS);
      DrawOverlay(memory, left, top, cutArea, recording);
    }
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  EndPaint(window, &paint);
  // The frame rate may have been set since the timer was.
  const UINT interval = FrameInterval(settings);
  if (static_cast<UINT>(GetWindowLongPtrW(window, kIntervalSlot)) != interval) {
    SetWindowLongPtrW(window, kIntervalSlot, static_cast<LONG_PTR>(interval));
    SetTimer(window, kFrameTimer, interval, nullptr);
  }
}

void Forget(HWND window) {
  LockedSimulator simulator;
  if (simulator->device.videoWindow == window) simulator->device.videoWindow = nullptr;
  if (simulator->device.stoppedVideoWindow == window) simulator->device.stoppedVideoWindow = nullptr;
}

LRESULT CALLBACK VideoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(window, kIntervalSlot, 1000 / 15);
      SetTimer(window, kFrameTimer, 1000 / 15, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == kFrameTimer) {
        InvalidateRect(window, nullptr, FALSE);
      } else if (wParam == kLivenessTimer) {
        KillTimer(window, kLivenessTimer);
        PostMessageW(GetParent(window), kQelMessageLiveness, 0,
                     GetWindowLongPtrW(window, kOutcomeSlot));
      }
      return 0;
    case kArmLiveness:
      SetWindowLongPtrW(window, kOutcomeSlot, lParam);
      SetTimer(window, kLivenessTimer,
               std::max<UINT>(USER_TIMER_MINIMUM, static_cast<UINT>(wParam)), nullptr);
      return 0;
    case kCloseVideo:
      DestroyWindow(window);
      return 0;
    case kShowStopped:
      KillTimer(window, kFrameTimer);
      KillTimer(window, kLivenessTimer);
      SetWindowLongPtrW(window, kStoppedSlot, 1);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kFrameTimer);
      KillTimer(window, kLivenessTimer);
      Forget(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterVideoClass() {
  const HMODULE module = ThisModule();
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(module, kClassName, &existing)) {
    if (existing.lpfnWndProc == VideoProcedure) return true;
    // Left by an earlier load of this DLL at another address.
    UnregisterClassW(kClassName, module);
  }
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = VideoProcedure;
  windowClass.cbWndExtra = 3 * sizeof(LONG_PTR);
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND CreateVideoWindow(HWND parent) {
  RECT client;
  if (!RegisterVideoClass() || !GetClientRect(parent, &client)) return nullptr;
  const RECT area = InsideBorder(client);
  return CreateWindowExW(WS_EX_NOPARENTNOTIFY, kClassName, L"",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area.left, area.top,
                         area.right - area.left, area.bottom - area.top, parent, nullptr,
                         ThisModule(), nullptr);
}

void DestroyVideoWindow(HWND video) {
  if (!IsWindow(video)) return;
  if (OwnThread(video)) {
    DestroyWindow(video);
  } else {
    PostMessageW(video, kCloseVideo, 0, 0);
  }
}

void ShowVideoStopped(HWND video) {
  if (!IsWindow(video)) return;
  if (OwnThread(video)) {
    SendMessageW(video, kShowStopped, 0, 0);
  } else {
    PostMessageW(video, kShowStopped, 0, 0);
  }
}

void MoveVideoWindow(HWND video, const RECT& area) {
  if (!IsWindow(video)) return;
  // Far beyond any screen, and no overflow in the sizes below.
  auto clamp = [](LONG value) { return std::min<LONG>(32767, std::max<LONG>(-32768, value)); };
  const RECT inside =
      InsideBorder(RECT{clamp(area.left), clamp(area.top), clamp(area.right), clamp(area.bottom)});
  SetWindowPos(video, nullptr, inside.left, inside.top, inside.right - inside.left,
               inside.bottom - inside.top,
               SWP_NOZORDER | SWP_NOACTIVATE | (OwnThread(video) ? 0 : SWP_ASYNCWINDOWPOS));
}

void StartLivenessTimer(HWND video, int timeoutMs, int outcome) {
  PostMessageW(video, kArmLiveness, static_cast<WPARAM>(timeoutMs), static_cast<LPARAM>(outcome));
}

void ReleaseVideoWindowForUnload(HWND video) {
  if (!IsWindow(video)) return;
  if (OwnThread(video)) {
    DestroyWindow(video);
  } else {
    SetWindowLongPtrW(video, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    PostMessageW(video, WM_CLOSE, 0, 0);
  }
  UnregisterClassW(kClassName, ThisModule());
}
