// The watch over the window thread: every piece of work it runs (a page's
// call, a frame read, the plug-in's timers) has a time limit, and a thread
// of its own sees one that runs past it, a hang, most likely in the camera
// SDK. Work nests (a dialog's message loop runs other work); the innermost
// is the one being timed, and the time a call waits for the user to answer
// the site-lock question does not count.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge {

struct WatchedWork {
  std::string what;       // "InitDevice of instance i3", for the log and the page
  uint32_t limitMs = 0;
  uint64_t callKey = 0;   // the call in flight it answers (InFlight), 0 for none
};

class CallWatch {
 public:
  using Hung = std::function<void(const WatchedWork& work, uint32_t ranMs)>;
  // `hung` runs on the watch's thread, once.
  CallWatch(DWORD windowThreadId, Hung hung);
  ~CallWatch();
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

  // On the window thread, for as long as the work runs.
  class Scope {
   public:
    Scope(CallWatch* watch, WatchedWork work);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CallWatch* watch_;
  };

 private:
  struct Running {
    WatchedWork work;
    uint64_t startedAt = 0;  // GetTickCount64
    uint64_t paused = 0;     // while a question of its own was up
    int questionsAtStart = 0;
  };
  void Begin(WatchedWork work);
  void End();
  void Watch();
  int OpenQuestions() const;

  const DWORD windowThreadId_;
  Hung hung_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::vector<Running> running_;  // innermost last
  std::atomic<int> questions_{0};  // open at the watch's last look
  std::thread thread_;
};

}  // namespace bridge
