#include "bridge/Supervisor.h"

#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "bridge/BridgeLog.h"
#include "bridge/CrashReports.h"
#include "bridge/ExitCodes.h"
#include "bridge/FaultReport.h"
#include "bridge/HeldPort.h"
#include "bridge/Instances.h"
#include "bridge/TrayIcon.h"
#include "bridge/UserNotice.h"
#include "bridge/WindowThread.h"
#include "host/ExceptionNames.h"
#include "host/TextUtf8.h"
#include "policy/BridgeSettings.h"

namespace bridge {
namespace {

// How long the part may take to stop when asked, before it is ended.
constexpr DWORD kStopMs = 10000;

// Held while the bridge runs; a second copy for the same port finds it.
class SingleInstance {
 public:
  explicit SingleInstance(uint16_t port) {
    mutex_ = CreateMutexW(nullptr, TRUE, policy::BridgeMutexName(port).c_str());
    first_ = mutex_ != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
  }
  ~SingleInstance() {
    if (mutex_ != nullptr) {
      if (first_) ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  bool First() const { return first_; }

 private:
  HANDLE mutex_ = nullptr;
  bool first_ = false;
};

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return std::wstring(path, length);
}

// Starts and restarts the part on a thread of its own, while the supervisor's
// window thread serves the tray.
class Keeper {
 public:
  Keeper(const BridgeOptions& options, const HeldPort& port, BridgeLog& log, WindowThread& thread, TrayIcon& tray)
      : options_(options), port_(port), log_(log), thread_(thread), tray_(tray) {}

  bool Prepare(std::string* error) {
    // The part goes with the supervisor, however the supervisor ends.
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_ != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    stop_ = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    quit_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr || quit_ == nullptr ||
        !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self_,
                         SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0)) {
      *error = "npvistrel-bridge: the supervising process cannot be set up";
      return false;
    }
    started_ = static_cast<uint64_t>(NowMilliseconds());
    return true;
  }

  ~Keeper() {
    Stop();
    // Dumps being written finish first (they use the log), within reason.
    for (int waited = 0; dumping_ > 0 && waited < 300; ++waited) Sleep(100);
    for (HANDLE h : {job_, stop_, quit_, self_})
      if (h != nullptr) CloseHandle(h);
  }

  void Start() {
    thread_handle_ = std::thread([this] { Keep(); });
  }

  // The part is asked to stop, then ended if it does not.
  void Stop() {
    if (!thread_handle_.joinable()) return;
    SetEvent(quit_);
    thread_handle_.join();
  }

 private:
  // A part that reported a fault, waiting to be dumped and ended.
  struct Faulted {
    HANDLE process = nullptr;
    DWORD pid = 0;
    std::wstring dump;
    FaultRecord record{};
  };

  void Keep() {
    WorkerLink link;
    link.sockets = FormatListeningSockets(port_.Sockets());
    link.supervisor = reinterpret_cast<uintptr_t>(self_);
    link.stopEvent = reinterpret_cast<uintptr_t>(stop_);
    link.supervisorStarted = started_;
    unsigned quickEnds = 0;
    Faulted faulted;
    for (unsigned starts = 0;; ++starts) {
      link.restarts = starts;
      FaultChannel channel;
      link.faultBlock = channel.Ready() ? channel.BlockHandle() : 0;
      link.faultEvent = channel.Ready() ? channel.EventHandle() : 0;
      PROCESS_INFORMATION part{};
      if (!StartPart(link, &part)) {
        log_.Write("the part holding the plug-in could not be started (error " + std::to_string(GetLastError()) + ")");
        thread_.Quit(kCannotStart);
        return;
      }
      log_.Write("started the part holding the plug-in (process " + std::to_string(part.dwProcessId) + ")" +
                 (starts == 0 ? "" : ", start " + std::to_string(starts + 1)));
      const uint64_t startedAt = GetTickCount64();
      // The part before, if it faulted, is dumped while this one starts.
      EndFaulted(&faulted);
      const HANDLE waits[] = {part.hProcess, quit_, channel.Ready() ? channel.Event() : quit_};
      const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0 + 1) {  // the supervisor stops
        SetEvent(stop_);
        if (WaitForSingleObject(part.hProcess, kStopMs) != WAIT_OBJECT_0) {
          log_.Write("the part holding the plug-in did not stop in time: it is ended");
          TerminateProcess(part.hProcess, kStopped);
        }
        CloseHandle(part.hProcess);
        return;
      }
      DWORD code = 0;
      if (woke == WAIT_OBJECT_0 + 2) {  // a fault: the part waits to be dumped and ended
        faulted = Faulted{part.hProcess, part.dwProcessId, MinidumpPath(log_.Folder(), part.dwProcessId),
                          *channel.Record()};
        code = faulted.record.exitCode;
      } else {
        GetExitCodeProcess(part.hProcess, &code);
        CloseHandle(part.hProcess);
      }
      if (starts == 0 && code == kCannotStart) {  // nothing will change by starting it again
        Tell("npvistrel-bridge could not start the part that holds the plug-in: see the bridge's log in " +
                 host::WideToUtf8(log_.Folder()),
             true);
        thread_.Quit(kCannotStart);
        return;
      }
      quickEnds = GetTickCount64() - startedAt < kQuickEndMs ? quickEnds + 1 : 0;
      const uint32_t pause = RestartPauseMs(quickEnds);
      link.lastEnd = EndReason(code);
      link.lastEndCode = host::HexCode(code);
      link.lastEndAt = static_cast<uint64_t>(NowMilliseconds());
      link.lastEndDump = faulted.dump;
      const std::string name = host::ExceptionName(code);
      std::string line = "the part holding the plug-in (process " + std::to_string(part.dwProcessId) + ") ended: " +
                         link.lastEnd + " (exit code " + link.lastEndCode + (name.empty() ? "" : ", " + name) + ")";
      const std::string dump = faulted.dump.empty() ? "" : "; minidump " + host::WideToUtf8(faulted.dump);
      if (pause == 0) {
        log_.Write(line + "; starting it again" + dump);
      } else {
        log_.Write(line + "; it ended " + std::to_string(quickEnds) + " times in a row within " +
                   std::to_string(kQuickEndMs / 1000) + " s of its start: the next start in " +
                   std::to_string(pause / 1000) + " s" + dump);
        SetTip(L": the camera's software keeps failing; next start in " + std::to_wstring(pause / 1000) + L" s");
        EndFaulted(&faulted);
        if (WaitForSingleObject(quit_, pause) == WAIT_OBJECT_0) return;
      }
      SetTip(L" (restarted " + std::to_wstring(starts + 1) + L" times)");
    }
  }

  // Writes the faulted part's minidump, then ends it with its code, on a
  // thread of its own: a dump takes seconds, and meanwhile the next part
  // must be watched. (The job ends the faulted part if the supervisor goes
  // first.)
  void EndFaulted(Faulted* faulted) {
    if (faulted->process == nullptr) return;
    BridgeLog& log = log_;
    std::atomic<int>& dumping = dumping_;
    ++dumping;
    std::thread([&log, &dumping, f = *faulted] {
      if (!WriteMinidump(f.process, f.pid, f.dump, f.record.exception, f.record.threadId))
        log.Write("the minidump of process " + std::to_string(f.pid) + " could not be written (error " +
                  std::to_string(GetLastError()) + ")");
      TerminateProcess(f.process, f.record.exitCode);
      WaitForSingleObject(f.process, kStopMs);
      CloseHandle(f.process);
      --dumping;
    }).detach();
    *faulted = Faulted{};
  }

  bool StartPart(const WorkerLink& link, PROCESS_INFORMATION* part) {
    std::wstring command = WorkerCommandLine(ThisProgram(), options_, link);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        part))
      return false;
    if (job_ != nullptr) AssignProcessToJobObject(job_, part->hProcess);
    ResumeThread(part->hThread);
    CloseHandle(part->hThread);
    return true;
  }

  void SetTip(const std::wstring& state) {
    const std::wstring tip = L"npVistrel bridge on port " + std::to_wstring(options_.port) + state;
    TrayIcon& tray = tray_;
    thread_.Post([&tray, tip] { tray.SetTip(tip); });
  }

  const BridgeOptions& options_;
  const HeldPort& port_;
  BridgeLog& log_;
  WindowThread& thread_;
  TrayIcon& tray_;
  HANDLE job_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE quit_ = nullptr;
  HANDLE self_ = nullptr;
  uint64_t started_ = 0;
  std::atomic<int> dumping_{0};
  std::thread thread_handle_;
};

}  // namespace

uint32_t RestartPauseMs(unsigned quickEndsInARow) {
  if (quickEndsInARow <= 2) return 0;
  if (quickEndsInARow >= 8) return 30000;
  return 1000u << (quickEndsInARow - 3);
}

std::string EndReason(uint32_t exitCode) {
  if (exitCode == kWorkerHung) return "hang";
  if (host::IsExceptionCode(exitCode) || exitCode == kWorkerUncaught) return "crash";
  return "ended";
}

int RunSupervisor(const BridgeOptions& options) {
  const std::string port = std::to_string(options.port);
  BridgeLog log(BridgeLog::DefaultFolder());
  SingleInstance single(options.port);
  if (!single.First()) {
    const std::string text = "npvistrel-bridge is already running on port " + port +
                             ": this copy stops and leaves the pages to it";
    log.Write(text);
    Tell(text, true);
    return kAlreadyRunning;
  }
  HeldPort held;
  std::string error, note;
  if (!held.Open(options.port, &error, &note)) {
    const std::string text = "npvistrel-bridge: " + error;
    log.Write(text);
    Tell(text, true);
    return kCannotStart;
  }
  if (!note.empty()) log.Write(note);
  WindowThread thread;
  if (!thread.Create()) {
    Tell("npvistrel-bridge: no window for the supervising thread", true);
    return kCannotStart;
  }
  TrayIcon tray(L"npVistrel bridge on port " + std::to_wstring(options.port), log.Folder(),
                [&thread] { thread.Quit(kStopped); });
  tray.Show();
  Keeper keeper(options, held, log, thread, tray);
  if (!keeper.Prepare(&error)) {
    Tell(error, true);
    return kCannotStart;
  }
  log.Write("npvistrel-bridge supervising port " + port + " (process " + std::to_string(GetCurrentProcessId()) + ")");
  keeper.Start();
  const int code = thread.RunMessageLoop();
  keeper.Stop();
  thread.Close();
  log.Write("the supervisor stopped");
  return code;
}

}  // namespace bridge
