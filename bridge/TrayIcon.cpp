// shellapi.h needs the types of windows.h first.
#include <windows.h>
#include <shellapi.h>

#include "bridge/TrayIcon.h"

namespace bridge {
namespace {

const wchar_t kClassName[] = L"npVistrelBridgeTray";
const UINT kTrayMessage = WM_APP + 10;
const UINT kIconId = 1;
enum MenuItem : UINT { kOpenLogFolder = 1, kQuit = 2 };

}  // namespace

TrayIcon::TrayIcon(std::wstring tip, std::wstring logFolder, std::function<void()> quit)
    : tip_(std::move(tip)), logFolder_(std::move(logFolder)), quit_(std::move(quit)) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // A hidden top-level window: the shell sends the icon's messages to it,
  // and a message-only window would not get TaskbarCreated.
  window_ = CreateWindowExW(0, kClassName, L"npVistrel bridge", WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
}

void TrayIcon::SetTip(std::wstring tip) {
  tip_ = std::move(tip);
  if (!shown_) return;
  NOTIFYICONDATAW data = Data();
  data.uFlags = NIF_TIP;
  lstrcpynW(data.szTip, tip_.c_str(), ARRAYSIZE(data.szTip));
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

TrayIcon::~TrayIcon() {
  if (shown_) {
    NOTIFYICONDATAW data = Data();
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (window_ != nullptr) DestroyWindow(window_);
}

NOTIFYICONDATAW TrayIcon::Data() const {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kIconId;
  return data;
}

bool TrayIcon::Show() {
  if (window_ == nullptr) return false;
  NOTIFYICONDATAW data = Data();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  if (data.hIcon == nullptr) data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(data.szTip, tip_.c_str(), ARRAYSIZE(data.szTip));
  shown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  return shown_;
}

void TrayIcon::ShowMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, kOpenLogFolder, L"Open the log folder");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kQuit, L"Quit the npVistrel bridge");
  POINT at;
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if the window is
  // in the foreground.
  SetForegroundWindow(window_);
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x,
                                     at.y, 0, window_, nullptr);
  DestroyMenu(menu);
  if (chosen == kOpenLogFolder)
    ShellExecuteW(nullptr, L"open", logFolder_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  else if (chosen == kQuit && quit_)
    quit_();
}

LRESULT CALLBACK TrayIcon::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == kTrayMessage && (LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_LBUTTONUP)) {
      self->ShowMenu();
      return 0;
    }
    // The installer closes the window to stop the bridge before it
    // replaces or removes its files.
    if (message == WM_CLOSE) {
      if (self->quit_) self->quit_();
      return 0;
    }
    // Explorer restarted: the icon has to be added again.
    if (message == self->taskbarCreated_ && self->taskbarCreated_ != 0) {
      self->Show();
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace bridge
