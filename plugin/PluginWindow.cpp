// The take-over of the plug-in window and its window procedure.
#include "plugin/PluginWindow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "commands/sdk/QelCameraInterface.h"
#include "plugin/PageEvents.h"

namespace {

// The records whose window is taken over. The window procedure trusts a
// record address from a window's user data only when it is listed here: a
// procedure that chained onto ours may still call it after the hand-back,
// with the user data put back to whatever the browser had there.
std::vector<PluginInstance*> takenOverRecords;

PluginInstance* TakenOverRecordOf(HWND window) {
  auto* stored = reinterpret_cast<PluginInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (stored == nullptr) return nullptr;
  auto found = std::find(takenOverRecords.begin(), takenOverRecords.end(), stored);
  if (found == takenOverRecords.end() || (*found)->pluginWindow != window) return nullptr;
  return *found;
}

void ResizeVideo(HWND window) {
  RECT client;
  if (GetClientRect(window, &client))
    Qel_ResizeVideo(client.left, client.top, client.right, client.bottom);
}

// A one-pixel frame around the client area; the inside is the camera's.
void PaintFrame(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  if (GetClientRect(window, &client))
    FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  EndPaint(window, &paint);
}

void RaiseInitFinishedOnce(PluginInstance& record) {
  if (record.initFinishedFired) return;
  // Set before the call: the page function may paint the window again, or
  // remove the plug-in, record and all, before the call returns.
  record.initFinishedFired = true;
  if (!RaiseInitFinishedEvent(record.npp)) record.initFinishedFired = false;
}

// The one place that knows message numbers.
void HandleWindowMessage(PluginInstance& record, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      ResizeVideo(window);
      break;
    case WM_PAINT:
      PaintFrame(window);
      RaiseInitFinishedOnce(record);
      break;
    case kQelMessageFaceImage:
      RaiseFaceImageEvent(record.npp, reinterpret_cast<const wchar_t*>(wParam));
      break;
    case kQelMessageButton:
      RaiseButtonEvent(record.npp, static_cast<int32_t>(wParam));
      break;
    case kQelMessageLiveness:
    case kQelMessageLiveness2:
      RaiseLivingResultEvent(record.npp, lParam > 0 ? 1 : 0);
      break;
    default:
      break;
  }
}

}  // namespace

void TakeOverWindow(PluginInstance& record) {
  HWND window = record.pluginWindow;
  // A window that another instance has taken over stays that instance's:
  // taking it again would save our own procedure as the browser's.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == PluginWindowProc)
    return;
  try {
    takenOverRecords.push_back(&record);
  } catch (...) {
    return;  // without its listing the record would never get a message
  }
  auto saved = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PluginWindowProc)));
  if (saved == nullptr) {  // not a window of this process, or no window at all
    takenOverRecords.pop_back();
    return;
  }
  record.savedWindowProc = saved;
  record.savedUserData =
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
}

void HandBackWindow(PluginInstance& record) {
  takenOverRecords.erase(std::remove(takenOverRecords.begin(), takenOverRecords.end(), &record),
                         takenOverRecords.end());
  if (record.savedWindowProc == nullptr) return;
  SetWindowLongPtrW(record.pluginWindow, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(record.savedWindowProc));
  SetWindowLongPtrW(record.pluginWindow, GWLP_USERDATA, record.savedUserData);
  record.savedWindowProc = nullptr;
  record.savedUserData = 0;
}

LRESULT CALLBACK PluginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    PluginInstance* record = TakenOverRecordOf(window);
    if (record != nullptr) HandleWindowMessage(*record, window, message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the browser's message loop.
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
