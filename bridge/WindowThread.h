// The window thread's side of the hand-over: other threads post work here,
// and the thread that made the WindowThread runs it between its window
// messages, in the order posted. Everything NPAPI runs in such work.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace bridge {

class CallWatch;

class WindowThread {
 public:
  WindowThread() = default;
  ~WindowThread();
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  // Makes the message-only window that receives the work; on the thread
  // that is to run it.
  bool Create();
  // From any thread. false once the window is gone (the work is dropped).
  bool Post(std::function<void()> work);
  // Runs `tick` on the window thread every `milliseconds` (0 stops it).
  void SetTicker(UINT milliseconds, std::function<void()> tick);
  // The running ticker's next tick in `milliseconds`, and every as many
  // after; on the window thread.
  void RearmTicker(UINT milliseconds);
  // The ticks are timed by `watch` (null: not timed) against `limitMs`.
  void SetWatch(CallWatch* watch, uint32_t limitMs) {
    watch_ = watch;
    watchLimitMs_ = limitMs;
  }
  // Handles messages until Quit; returns the code given to Quit.
  int RunMessageLoop();
  // From any thread: ends RunMessageLoop.
  void Quit(int code);
  // Drops the work not run yet and refuses more; the window goes.
  void Close();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunPosted();

  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  bool signalled_ = false;  // a wake-up message is on its way
  bool running_ = false;    // work runs: a nested message loop must not start more
  std::function<void()> tick_;
  CallWatch* watch_ = nullptr;
  uint32_t watchLimitMs_ = 0;
};

}  // namespace bridge
