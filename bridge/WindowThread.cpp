#include "bridge/WindowThread.h"

#include "bridge/CallWatch.h"
#include "bridge/NetworkKeeper.h"

#include <algorithm>

#include <boost/asio/executor_work_guard.hpp>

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
  std::deque<Work> dropped;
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

bool WindowThread::Post(std::string key, std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (window_ == nullptr) return false;
  work_.push_back(Work{std::move(key), std::move(work)});
  const bool ownThread = GetCurrentThreadId() == threadId_;
  // Posted by the network's handler or between work: the loop runs it next.
  if (keeper_ != nullptr && ownThread && workDepth_ == 0) return true;
  if (!signalled_) {
    if (keeper_ != nullptr && serving_) {
      keeper_->Wake();
      signalled_ = true;
      return true;
    }
    if (!PostMessageW(window_, kWorkMessage, 0, 0)) {
      work_.pop_back();
      return false;
    }
    signalled_ = true;
  }
  return true;
}

void WindowThread::SetTicker(UINT milliseconds, std::function<void()> tick) {
  // No ticker without a period: the network loop takes a ticker for video.
  tick_ = milliseconds == 0 ? nullptr : std::move(tick);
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
  if (keeper_ != nullptr) {
    quit_ = true;
    quitCode_ = code;
    keeper_->Wake();
  }
  // Also as a message: a message loop of the plug-in's own may be running.
  if (window_ != nullptr) PostMessageW(window_, kQuitMessage, static_cast<WPARAM>(code), 0);
}

int WindowThread::RunWithNetwork(NetworkKeeper& keeper, boost::asio::io_context& io) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keeper_ = &keeper;
  }
  // Sockets come and go: the network never runs out of work meanwhile.
  auto busy = boost::asio::make_work_guard(io);
  keeper.Start(io);
  int code = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) {
        code = quitCode_;
        break;
      }
    }
    if (tick_) {
      // The video runs: the keeper holds the network, this thread waits for
      // its messages (the ticks among them) and the work posted to it.
      keeper.HoldNetwork(true);
      if (!WaitForMessage(&code)) break;
      RunPosted();
      continue;
    }
    keeper.HoldNetwork(false);
    bool wait = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wait = serving_ = !AnyRunnable();
    }
    if (wait) {
      keeper.RunOne();
      std::lock_guard<std::mutex> lock(mutex_);
      serving_ = false;
    }
    RunPosted();
    keeper.RunAfterWork();
    if (keeper.TakeLookDue() && !LookAtMessages(&code)) break;
  }
  keeper.Stop();
  std::lock_guard<std::mutex> lock(mutex_);
  keeper_ = nullptr;
  return code;
}

bool WindowThread::LookAtMessages(int* code) {
  MSG message;
  bool found = false;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      *code = static_cast<int>(message.wParam);
      return false;
    }
    found = true;
    Dispatch(message);
  }
  keeper_->NoteLook(found);
  return true;
}

bool WindowThread::WaitForMessage(int* code) {
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got <= 0) {
    *code = got == 0 ? static_cast<int>(message.wParam) : 0;
    return false;
  }
  Dispatch(message);
  return true;
}

void WindowThread::Dispatch(const MSG& message) {
  BeginWork();
  TranslateMessage(&message);
  DispatchMessageW(&message);
  EndWork();
}

void WindowThread::BeginWork() {
  ++workDepth_;
  if (keeper_ != nullptr) keeper_->BeginWork();
}

void WindowThread::EndWork() {
  if (keeper_ != nullptr) keeper_->EndWork();
  --workDepth_;
}

bool WindowThread::Running(const std::string& key) const {
  return std::find(runningKeys_.begin(), runningKeys_.end(), key) != runningKeys_.end();
}

bool WindowThread::Runnable(const Work& work) const { return work.key.empty() || !Running(work.key); }

bool WindowThread::AnyRunnable() const {
  return std::any_of(work_.begin(), work_.end(), [this](const Work& w) { return Runnable(w); });
}

void WindowThread::RunPosted() {
  {
    // Work posted from now on needs a wake-up of its own: this run may be
    // in a nested loop that ends before it comes to that work.
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }
  for (;;) {
    Work work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The first work whose key is not running; the rest keep their order.
      auto next = std::find_if(work_.begin(), work_.end(), [this](const Work& w) { return Runnable(w); });
      if (next == work_.end()) break;
      work = std::move(*next);
      work_.erase(next);
    }
    runningKeys_.push_back(work.key);
    BeginWork();
    work.run();
    EndWork();
    runningKeys_.pop_back();
  }
}

LRESULT CALLBACK WindowThread::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case kWorkMessage:
        self->RunPosted();
        return 0;
      case WM_TIMER:
        if (wParam == kTickTimer && self->tick_) {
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
