// npvistrel-bridge: the plug-in for current browsers. Loads npVistrel.dll as
// a browser does and serves pages on the loopback interface (see
// docs/bridge-protocol.md). The window thread (this one) runs everything
// NPAPI; the network runs on a thread of its own.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/BridgeArguments.h"
#include "bridge/Instances.h"
#include "bridge/PluginBackend.h"
#include "bridge/PluginProcess.h"
#include "bridge/TrayIcon.h"
#include "bridge/WindowThread.h"
#include "bridge/net/Server.h"
#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"

namespace {

enum ExitCode { kStopped = 0, kBadArguments = 2, kAlreadyRunning = 3, kCannotStart = 4 };

// To the standard output when the bridge has one (started from a console or
// a test), else in a message box: someone started it and should be told.
void Tell(const std::string& text, bool problem) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  MessageBoxW(nullptr, host::Utf8ToWide(text).c_str(), L"npVistrel bridge",
              MB_OK | (problem ? MB_ICONWARNING : MB_ICONINFORMATION));
}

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

int Run() {
  bridge::BridgeOptions defaults;
  defaults.port = policy::ReadBridgePort();
  defaults.maxInstances = policy::ReadBridgeMaxInstances();
  bridge::BridgeOptions options;
  std::string error;
  if (!bridge::ParseBridgeArguments(host::ProgramArguments(), defaults, &options, &error)) {
    Tell("npvistrel-bridge: " + error + "\n" + bridge::BridgeUsageText(), true);
    return kBadArguments;
  }
  if (options.showUsage) {
    Tell(bridge::BridgeUsageText(), false);
    return kStopped;
  }
  const std::string port = std::to_string(options.port);
  bridge::BridgeLog log(bridge::BridgeLog::DefaultFolder());
  SingleInstance single(options.port);
  if (!single.First()) {
    const std::string text = "npvistrel-bridge is already running on port " + port +
                             ": this copy stops and leaves the pages to it";
    log.Write(text);
    Tell(text, true);
    return kAlreadyRunning;
  }

  bridge::WindowThread thread;
  if (!thread.Create()) {
    Tell("npvistrel-bridge: no window for the plug-in's thread", true);
    return kCannotStart;
  }
  const std::wstring pluginPath =
      options.pluginPath.empty() ? host::ProgramFolder() + L"npVistrel.dll" : options.pluginPath;
  bridge::PluginProcess process;
  if (!process.Load(pluginPath, &error)) {
    const std::string text =
        "npvistrel-bridge: cannot load the plug-in " + host::WideToUtf8(pluginPath) + ": " + error;
    log.Write(text);
    Tell(text, true);
    return kCannotStart;
  }
  bridge::Instances instances(process, thread, log, options.maxInstances);
  instances.SetBridgeStarted(static_cast<uint64_t>(bridge::NowMilliseconds()));
  bridge::PluginBackend backend(thread, instances, log, options.port);
  bridge::net::Server server(backend, options.port);
  if (!server.Listen(&error)) {
    const std::string text = "npvistrel-bridge: " + error;
    log.Write(text);
    Tell(text, true);
    return kCannotStart;
  }
  bridge::TrayIcon tray(L"npVistrel bridge on port " + std::to_wstring(options.port), log.Folder(),
                        [&thread] { thread.Quit(kStopped); });
  tray.Show();

  std::thread network([&server] { server.Run(); });
  const std::string ready = "npvistrel-bridge " + process.Version() + " listening on 127.0.0.1:" +
                            port + " with " + host::WideToUtf8(pluginPath);
  log.Write(ready);
  Tell(ready, false);
  const int code = thread.RunMessageLoop();

  server.Stop();
  network.join();
  thread.Close();        // work still queued is dropped
  instances.CloseAll();  // NPP_Destroy of every page left
  const std::string problems = process.browser().Problems();
  log.Write(problems.empty() ? "stopped" : "stopped; the host found: " + problems);
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }
