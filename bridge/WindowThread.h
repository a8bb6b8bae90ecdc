// The window thread's side of the hand-over: other threads post work here,
// and the thread that made the WindowThread runs it between its window
// messages, in the order posted. Everything NPAPI runs in such work.
//
// Work may carry a key (a page's instance). A plug-in call may run a
// message loop of its own (the site lock's question, a wait): work posted
// meanwhile runs in it, so that one page's open question stops no other
// page, except work of a key whose work is running, which waits until that
// is over: no instance is called again, or closed, in the middle of its
// own call.
#pragma once

#include <windows.h>

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace bridge {

class CallWatch;
class NetworkKeeper;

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
  bool Post(std::function<void()> work) { return Post(std::string(), std::move(work)); }
  bool Post(std::string key, std::function<void()> work);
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
  // Serves the network through `keeper` and runs, between its handlers,
  // the work posted, the ticks and the window messages, until Quit;
  // returns the code given to Quit. Work that a handler posts runs right
  // after that handler, with no wake-up.
  int RunWithNetwork(NetworkKeeper& keeper, boost::asio::io_context& io);
  // From any thread: ends RunMessageLoop.
  void Quit(int code);
  // Drops the work not run yet and refuses more; the window goes.
  void Close();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // On the window thread: whether work of `key` is running now.
  bool Running(const std::string& key) const;
  struct Work;
  // Work that may run now: no key, or a key whose work is not running.
  bool Runnable(const Work& work) const;
  bool AnyRunnable() const;  // under mutex_
  void RunPosted();
  // Dispatches the messages waiting; false with `code` at WM_QUIT.
  bool LookAtMessages(int* code);
  // Waits for one message and dispatches it; false with `code` at WM_QUIT.
  bool WaitForMessage(int* code);
  void Dispatch(const MSG& message);  // as work
  // Around the plug-in's work and messages (the keeper stands in for long ones).
  void BeginWork();
  void EndWork();

  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  std::mutex mutex_;
  struct Work {
    std::string key;  // "" for none
    std::function<void()> run;
  };
  std::deque<Work> work_;
  bool signalled_ = false;  // a wake-up message is on its way
  std::vector<std::string> runningKeys_;  // of the work running, outermost first
  std::function<void()> tick_;
  NetworkKeeper* keeper_ = nullptr;  // while RunWithNetwork runs
  bool serving_ = false;             // RunWithNetwork waits on the network
  int workDepth_ = 0;                // the window thread's own
  bool quit_ = false;
  int quitCode_ = 0;
  CallWatch* watch_ = nullptr;
  uint32_t watchLimitMs_ = 0;
};

}  // namespace bridge
