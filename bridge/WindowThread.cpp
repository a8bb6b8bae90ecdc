#include "bridge/WindowThread.h"

#include "bridge/CallWatch.h"

namespace bridge {
namespace {

const wchar_t kClassName[] = L"npVistrelBridgeWork";
const UINT kWorkMessage = WM_APP + 1;
const UINT kQuitMessage = WM_APP + 2;
const UINT_PTR kTickTimer = 1;

}  // namespace

WindowThread::~WindowThread() { Close(); }

void WindowThread::Close() {
  HWND window = nullptr;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window = window_;
    window_ = nullptr;
    dropped.swap(work_);
  }
  if (window != nullptr) DestroyWindow(window);
}

bool WindowThread::Create() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  threadId_ = GetCurrentThreadId();
  return true;
}

bool WindowThread::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_ == nullptr) return false;
  work_.push_back(std::move(work));
  if (!signalled_) {
    if (!PostMessageW(window_, kWorkMessage, 0, 0)) {
      work_.pop_back();
      return false;
    }
    signalled_ = true;
  }
  return true;
}

void WindowThread::SetTicker(UINT milliseconds, std::function<void()> tick) {
  tick_ = std::move(tick);
  if (window_ == nullptr) return;
  if (milliseconds == 0) KillTimer(window_, kTickTimer);
  else SetTimer(window_, kTickTimer, milliseconds, nullptr);
}

void WindowThread::RearmTicker(UINT milliseconds) {
  if (window_ != nullptr && tick_) SetTimer(window_, kTickTimer, milliseconds, nullptr);
}

int WindowThread::RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void WindowThread::Quit(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_ != nullptr) PostMessageW(window_, kQuitMessage, static_cast<WPARAM>(code), 0);
}

void WindowThread::RunPosted() {
  // A plug-in call may run a message loop of its own (a dialog, a wait):
  // work posted meanwhile waits until the running work is over, so that no
  // instance is closed or called again in the middle of its own call.
  if (running_) return;
  running_ = true;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (work_.empty()) {
        signalled_ = false;
        break;
      }
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
  }
  running_ = false;
}

LRESULT CALLBACK WindowThread::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case kWorkMessage:
        self->RunPosted();
        return 0;
      case WM_TIMER:
        if (wParam == kTickTimer && self->tick_ && !self->running_) {
          CallWatch::Scope timed(self->watch_, WatchedWork{"reading a frame of the video", self->watchLimitMs_, 0});
          self->tick_();
        }
        return 0;
      case kQuitMessage:
        PostQuitMessage(static_cast<int>(wParam));
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace bridge
