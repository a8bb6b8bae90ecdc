// What a running bridge says about itself: GET /v1/status on its port,
// asked as a program of this PC asks (no Origin header, which the bridge
// refuses with 403), and its JSON body read:
//   {"bridge":"3.0.47.0","port":47815,
//    "supervisor":{"pid":1234,"started":<ms>,"restarts":2,"backoffMs":0,
//                  "lastEnd":{"reason":"crash","code":"0xC0000005","at":<ms>,"dump":"C:\\...dmp"}},
//    "worker":{"pid":1240,"started":<ms>,"plugin":"C:\\...\\npVistrel.dll",
//              "pluginVersion":"3.0.47.0","instances":1}}
// Times are milliseconds since 1970-01-01 UTC. lastEnd is null while the
// worker (the process holding the plug-in) never ended; its dump may be
// null; worker is null while the supervisor waits to start it again.
#pragma once

#include <cstdint>
#include <string>

namespace doctor {

struct BridgeLastEnd {
  bool present = false;
  std::string reason;  // "crash", "hang"
  std::string code;    // "0xC0000005"; "" when not given
  int64_t at = 0;
  std::string dump;    // "" when none was written
};

struct BridgeStatus {
  std::string version;
  int64_t port = 0;
  bool hasSupervisor = false;
  int64_t supervisorPid = 0;
  int64_t supervisorStarted = 0;
  int64_t restarts = 0;
  int64_t backoffMs = 0;
  BridgeLastEnd lastEnd;
  bool hasWorker = false;
  int64_t workerPid = 0;
  int64_t workerStarted = 0;
  std::wstring plugin;
  std::string pluginVersion;
  int64_t instances = 0;
};

// false with the reason in `error` when the body is not such an object;
// a bridge that tells no supervisor (an older one) parses, without it.
bool ParseBridgeStatus(const std::string& body, BridgeStatus* status, std::string* error);

enum class StatusOutcome {
  kNoConnection,  // nothing accepts on the port
  kNoAnswer,      // connected, but no whole answer within the time limit
  kAnswered,      // 200 with a status body: `status` holds it
  kOtherAnswer,   // another HTTP status, or a body that is no status
};

struct StatusAnswer {
  StatusOutcome outcome = StatusOutcome::kNoConnection;
  int httpStatus = 0;
  std::string detail;  // what went wrong, for the finding
  BridgeStatus status;
};

StatusAnswer QueryBridgeStatus(uint16_t port, unsigned timeLimitMs);

// "2026-12-25 14:01:02" in local time, of milliseconds since 1970 UTC.
std::string LocalTimeOfMs(int64_t ms);

}  // namespace doctor
