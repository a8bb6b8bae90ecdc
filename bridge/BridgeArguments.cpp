#include "bridge/BridgeArguments.h"

#include "host/ProgramPlace.h"
#include "host/TextUtf8.h"

namespace bridge {
namespace {

// A whole number from low to high, or false.
bool ParseNumber(const std::wstring& text, unsigned long low, unsigned long high, unsigned long* value) {
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of(L"0123456789") == std::wstring::npos;
  *value = digits ? std::wcstoul(text.c_str(), nullptr, 10) : 0;
  return *value >= low && *value <= high;
}

bool ParseWhole(const std::wstring& text, uint64_t* value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
  *value = std::wcstoull(text.c_str(), nullptr, 10);
  return true;
}

bool ParseWorkerArgument(const std::wstring& name, const std::wstring& value, WorkerLink* link) {
  uint64_t number = 0;
  if (name == L"--worker-sockets") {
    link->sockets = value;
  } else if (name == L"--worker-last-end") {
    link->lastEnd = host::WideToUtf8(value);
  } else if (name == L"--worker-last-end-code") {
    link->lastEndCode = host::WideToUtf8(value);
  } else if (name == L"--worker-last-end-dump") {
    link->lastEndDump = value;
  } else if (!ParseWhole(value, &number)) {
    return false;
  } else if (name == L"--worker-supervisor") {
    link->supervisor = static_cast<uintptr_t>(number);
  } else if (name == L"--worker-stop-event") {
    link->stopEvent = static_cast<uintptr_t>(number);
  } else if (name == L"--worker-fault-block") {
    link->faultBlock = static_cast<uintptr_t>(number);
  } else if (name == L"--worker-fault-event") {
    link->faultEvent = static_cast<uintptr_t>(number);
  } else if (name == L"--worker-supervisor-started") {
    link->supervisorStarted = number;
  } else if (name == L"--worker-restarts") {
    link->restarts = static_cast<unsigned>(number);
  } else if (name == L"--worker-last-end-at") {
    link->lastEndAt = number;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::wstring WorkerCommandLine(const std::wstring& program, const BridgeOptions& options, const WorkerLink& link) {
  std::wstring line = host::QuotedArgument(program) + L" --port " + std::to_wstring(options.port) + L" --max-instances " +
                      std::to_wstring(options.maxInstances) + L" --call-time-limit " +
                      std::to_wstring(options.callTimeLimitSeconds);
  if (!options.pluginPath.empty()) line += L" --plugin " + host::QuotedArgument(options.pluginPath);
  if (!options.pipeName.empty()) line += L" --pipe " + host::QuotedArgument(options.pipeName);
  line += L" --worker --worker-sockets " + link.sockets + L" --worker-supervisor " +
          std::to_wstring(link.supervisor) + L" --worker-stop-event " + std::to_wstring(link.stopEvent) +
          L" --worker-fault-block " + std::to_wstring(link.faultBlock) + L" --worker-fault-event " +
          std::to_wstring(link.faultEvent) +
          L" --worker-supervisor-started " + std::to_wstring(link.supervisorStarted) + L" --worker-restarts " +
          std::to_wstring(link.restarts);
  if (!link.lastEnd.empty()) {
    line += L" --worker-last-end " + host::QuotedArgument(host::Utf8ToWide(link.lastEnd)) + L" --worker-last-end-code " +
            host::QuotedArgument(host::Utf8ToWide(link.lastEndCode)) + L" --worker-last-end-at " + std::to_wstring(link.lastEndAt);
    if (!link.lastEndDump.empty()) line += L" --worker-last-end-dump " + host::QuotedArgument(link.lastEndDump);
  }
  return line;
}

bool ParseBridgeArguments(const std::vector<std::wstring>& args, const BridgeOptions& defaults,
                          BridgeOptions* options, std::string* error) {
  *options = defaults;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a == L"--help" || a == L"-h" || a == L"/?") {
      options->showUsage = true;
    } else if (a == L"--worker") {
      options->worker.isWorker = true;
    } else if (a.compare(0, 9, L"--worker-") == 0) {
      if (i + 1 >= args.size() || !ParseWorkerArgument(a, args[++i], &options->worker)) {
        *error = "unusable " + host::WideToUtf8(a);
        return false;
      }
    } else if (a == L"--port" || a == L"--plugin" || a == L"--pipe" || a == L"--max-instances" ||
               a == L"--call-time-limit") {
      if (i + 1 >= args.size()) {
        *error = host::WideToUtf8(a) + " needs a value";
        return false;
      }
      const std::wstring& value = args[++i];
      unsigned long number = 0;
      if (a == L"--plugin") {
        options->pluginPath = value;
      } else if (a == L"--pipe") {
        if (value.compare(0, 9, L"\\\\.\\pipe\\") != 0 || value.size() <= 9 || value.size() > 256) {
          *error = "--pipe needs a pipe name such as \\\\.\\pipe\\npvistrel-test, not \"" + host::WideToUtf8(value) + "\"";
          return false;
        }
        options->pipeName = value;
      } else if (a == L"--port") {
        if (!ParseNumber(value, 1, 65535, &number)) {
          *error = "--port needs a port number from 1 to 65535, not \"" + host::WideToUtf8(value) + "\"";
          return false;
        }
        options->port = static_cast<uint16_t>(number);
      } else if (a == L"--call-time-limit") {
        if (!ParseNumber(value, policy::kShortestCallTimeLimitSeconds, policy::kLongestCallTimeLimitSeconds, &number)) {
          *error = "--call-time-limit needs seconds from " + std::to_string(policy::kShortestCallTimeLimitSeconds) +
                   " to " + std::to_string(policy::kLongestCallTimeLimitSeconds) + ", not \"" +
                   host::WideToUtf8(value) + "\"";
          return false;
        }
        options->callTimeLimitSeconds = static_cast<unsigned>(number);
      } else {
        if (!ParseNumber(value, 1, policy::kLargestMaxInstances, &number)) {
          *error = "--max-instances needs a number from 1 to " + std::to_string(policy::kLargestMaxInstances) +
                   ", not \"" + host::WideToUtf8(value) + "\"";
          return false;
        }
        options->maxInstances = static_cast<unsigned>(number);
      }
    } else {
      *error = "unknown argument \"" + host::WideToUtf8(a) + "\"";
      return false;
    }
  }
  return true;
}

std::string BridgeUsageText() {
  return "usage: npvistrel-bridge [--port N] [--max-instances N] [--call-time-limit S] [--plugin PATH]\n"
         "                        [--pipe NAME]\n"
         "  --port N           listen on port N of 127.0.0.1 and [::1] (default 47815, or the\n"
         "                     registry value BridgePort)\n"
         "  --max-instances N  serve at most N pages at once, 1 to 64 (default 8, or the\n"
         "                     registry value BridgeMaxInstances)\n"
         "  --call-time-limit S  end and start again the camera's software when a call takes\n"
         "                     longer than S seconds, 5 to 600 (default 30, or the registry\n"
         "                     value BridgeCallTimeLimit)\n"
         "  --plugin PATH      the plug-in to load (default: npVistrel.dll beside the program)\n"
         "  --pipe NAME        the named pipe for the browser extension's relay (default:\n"
         "                     \\\\.\\pipe\\npvistrel-bridge-<session>-<user>)\n";
}

}  // namespace bridge
