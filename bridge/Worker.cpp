#include "bridge/Worker.h"

#include <winsock2.h>

#include <windows.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "bridge/BridgeLog.h"
#include "bridge/CallWatch.h"
#include "bridge/CrashGuard.h"
#include "bridge/ExitCodes.h"
#include "bridge/HeldPort.h"
#include "bridge/InFlight.h"
#include "bridge/NetworkKeeper.h"
#include "bridge/Instances.h"
#include "bridge/PluginBackend.h"
#include "bridge/PluginProcess.h"
#include "bridge/UserNotice.h"
#include "bridge/WindowThread.h"
#include "bridge/net/Server.h"
#include "bridge/pipe/PipeName.h"
#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"

namespace bridge {
namespace {

const char kAfterRestart[] = "connect again, then InitDevice and StartDevice";

// What /v1/status tells a local program about the bridge's two processes.
std::string StatusMembers(const WorkerLink& link, const std::string& version, const std::wstring& plugin,
                          uint64_t started) {
  using nlohmann::json;
  json lastEnd = nullptr;
  if (!link.lastEnd.empty()) {
    lastEnd = {{"reason", link.lastEnd},
               {"code", link.lastEndCode},
               {"at", link.lastEndAt},
               {"dump", link.lastEndDump.empty() ? json(nullptr) : json(host::WideToUtf8(link.lastEndDump))}};
  }
  const json supervisor = {{"pid", GetProcessId(reinterpret_cast<HANDLE>(link.supervisor))},
                           {"started", link.supervisorStarted},
                           {"restarts", link.restarts},
                           {"lastEnd", lastEnd}};
  const json worker = {{"pid", GetCurrentProcessId()},
                       {"started", started},
                       {"plugin", host::WideToUtf8(plugin)},
                       {"pluginVersion", version}};
  return ",\"bridge\":" + json(version).dump() + ",\"supervisor\":" + supervisor.dump() +
         ",\"worker\":" + worker.dump();
}

}  // namespace

// What the part says goes only to a console or a test (Say, never Tell): a
// restarted part must not raise message boxes; the supervisor tells the
// user what matters.
int RunWorker(const BridgeOptions& options) {
  const WorkerLink& link = options.worker;
  std::vector<ListeningSocket> sockets;
  if (!ParseListeningSockets(link.sockets, &sockets) || link.supervisor == 0 || link.stopEvent == 0) {
    Say("npvistrel-bridge --worker is started by npvistrel-bridge itself, not by hand");
    return kBadArguments;
  }
  const std::string port = std::to_string(options.port);
  BridgeLog log(BridgeLog::DefaultFolder());
  InFlight inFlight;
  InstallCrashGuard({&log, [&inFlight](const std::string& why) { inFlight.FailAll("restarting", why); },
                     link.faultBlock, link.faultEvent});

  WindowThread thread;
  if (!thread.Create()) {
    Say("npvistrel-bridge: no window for the plug-in's thread");
    return kCannotStart;
  }
  const DWORD windowThreadId = GetCurrentThreadId();
  const std::wstring pluginPath =
      options.pluginPath.empty() ? host::ProgramFolder() + L"npVistrel.dll" : options.pluginPath;
  PluginProcess process;
  std::string error;
  if (!process.Load(pluginPath, &error)) {
    const std::string text = "npvistrel-bridge: cannot load the plug-in " + host::WideToUtf8(pluginPath) + ": " + error;
    log.Write(text);
    Say(text);
    return kCannotStart;
  }
  const uint64_t started = static_cast<uint64_t>(NowMilliseconds());
  // This thread serves the sockets too, between the plug-in's work. The
  // keeper outlives every connection: each asks it whether to post.
  NetworkKeeper keeper;
  Instances instances(process, thread, log, options.maxInstances);
  instances.SetBridgeStarted(started);
  instances.SetRestarts(link.restarts, link.lastEnd);

  const uint32_t limitMs = options.callTimeLimitSeconds * 1000;
  CallWatch watch(windowThreadId, [&inFlight, windowThreadId](const WatchedWork& work, uint32_t ranMs) {
    const std::string waited = std::to_string((ranMs + 500) / 1000) + " s";
    inFlight.Fail(work.callKey, "not-answered",
                  "the device did not answer (" + work.what + " did not return in " + waited +
                      "): the bridge starts the camera's software again; " + kAfterRestart);
    EndAfterFault("hung: " + work.what + " did not return in " + waited,
                  "the camera's software stopped answering (" + work.what + "): the bridge starts it again; " +
                      kAfterRestart,
                  kWorkerHung, nullptr, windowThreadId);
  });
  thread.SetWatch(&watch, limitMs);
  const std::string version = process.Version();
  BackendParts parts{thread, instances, log, inFlight, &watch, limitMs,
                     [&link, version, pluginPath, started] { return StatusMembers(link, version, pluginPath, started); }};
  PluginBackend backend(std::move(parts), options.port);
  net::Server server(backend, options.port, net::ConnectionLimits(), &keeper);
  auto acceptor = std::make_unique<PortAcceptor>(
      sockets, [&server](uintptr_t socket, bool v6) { server.TakeConnection(socket, v6); });
  // The browser extension's way in, beside the port.
  const std::wstring pipeName = options.pipeName.empty() ? pipe::OwnPipeName() : options.pipeName;
  if (!pipeName.empty()) server.ServePipe(pipeName);
  else log.Write("the browser extension's pipe is not served: the user's name can not be read");
  PortAcceptor* taking = acceptor.get();
  SetConnectionStopper([taking] { taking->CloseSockets(); });

  // The supervisor's word, or its end, stops this part.
  const HANDLE leaving = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread listening([&thread, supervisor = link.supervisor, stop = link.stopEvent, leaving] {
    const HANDLE ends[] = {reinterpret_cast<HANDLE>(supervisor), reinterpret_cast<HANDLE>(stop), leaving};
    if (WaitForMultipleObjects(3, ends, FALSE, INFINITE) != WAIT_OBJECT_0 + 2) thread.Quit(kStopped);
  });

  const std::string ready = "npvistrel-bridge " + version + " listening on 127.0.0.1:" + port + " with " +
                            host::WideToUtf8(pluginPath) + " (process " + std::to_string(GetCurrentProcessId()) + ")";
  log.Write(ready);
  Say(ready);
  const int code = thread.RunWithNetwork(keeper, server.Io());
  SetEvent(leaving);
  listening.join();
  CloseHandle(leaving);

  SetConnectionStopper(nullptr);
  acceptor.reset();
  // The rest of the network's handlers, until the server's stop.
  server.Stop();
  server.Io().run();
  thread.Close();        // work still queued is dropped
  instances.CloseAll();  // NPP_Destroy of every page left
  const std::string problems = process.browser().Problems();
  log.Write(problems.empty() ? "stopped" : "stopped; the host found: " + problems);
  return code;
}

}  // namespace bridge
