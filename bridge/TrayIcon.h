// The notification-area icon that shows the bridge runs, with a menu that
// opens the log folder and quits. It lives on the window thread.
#pragma once

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <functional>
#include <string>

namespace bridge {

class TrayIcon {
 public:
  TrayIcon(std::wstring tip, std::wstring logFolder, std::function<void()> quit);
  ~TrayIcon();  // the icon goes
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // false when the shell has no notification area (the bridge runs all the same).
  bool Show();
  // The icon's tip from now on (the shell cuts it at 127 characters).
  void SetTip(std::wstring tip);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void ShowMenu();
  NOTIFYICONDATAW Data() const;

  std::wstring tip_;
  std::wstring logFolder_;
  std::function<void()> quit_;
  HWND window_ = nullptr;
  bool shown_ = false;
  UINT taskbarCreated_ = 0;
};

}  // namespace bridge
