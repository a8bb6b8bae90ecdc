#include "host/HostWindows.h"

namespace host {
namespace {

const wchar_t kBrowserWindowClass[] = L"npVistrelHostBrowserWindow";
const wchar_t kPluginWindowClass[] = L"npVistrelHostPluginWindow";

void RegisterOnce(const wchar_t* className, HBRUSH background) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(module, className, &wc)) return;
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
}

}  // namespace

HWND CreateBrowserWindow() {
  RegisterOnce(kBrowserWindowClass, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  // A popup stands for the browser's content area. (Wine waits for a window
  // manager when a framed top-level window goes, which costs seconds each.)
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kBrowserWindowClass, L"npVistrel host",
                                WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) ShowWindow(window, SW_SHOWNOACTIVATE);
  return window;
}

HWND CreatePluginWindow(HWND parent, int width, int height) {
  RegisterOnce(kPluginWindowClass, nullptr);
  return CreateWindowExW(0, kPluginWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                         0, width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace host
