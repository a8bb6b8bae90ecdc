// npvistrel-console --doctor: a field engineer's check-up of the
// installation, in groups of checks (registration, install, files, log,
// site lock, bridge, extension, device), each finding one record with its
// verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/console/PluginSession.h"
#include "tools/doctor/Finding.h"
#include "tools/doctor/RegistryPlaces.h"

namespace doctor {

std::wstring ConsoleProgramPath();
// npvistrel-relay.exe beside this program.
std::wstring RelayBesideProgram();

struct DoctorSetup {
  // Where registrations and autostart entries may be.
  std::vector<RegistryPlace> places = RegistryPlacesOfThisSystem();
  // The plug-in to examine instead of the one the registration names
  // (--plugin, or the one a console session loaded).
  std::wstring pluginPath;
  std::string pluginHow = "given with --plugin";
  // Examined when no registration names an existing file.
  std::wstring pluginBesideProgram;
  // The page the device checks run on.
  std::string pageAddress = "http://localhost/";
  bool checkDevice = true;
  // A session's plug-in for the device checks; else they load their own,
  // in a child process: this program (npvistrel-console.exe), which ends
  // after the time limit when it has not finished.
  console::PluginSession* session = nullptr;
  std::wstring deviceProgram = ConsoleProgramPath();
  unsigned deviceTimeLimitMs = 60000;
  // The bridge's port to look at (--port); 0: BridgePort, else the default.
  uint16_t bridgePort = 0;
  // The relay check, which starts the relay (it waits 3 s for the pipe of
  // a bridge that is not running); the relay started when no registration
  // names one; the pipe it is told of (NPVISTREL_PIPE; "": the relay's own
  // choice, its user's bridge unless this process's environment names
  // another); how long it has to answer.
  bool checkRelay = true;
  std::wstring relayBesideProgram = RelayBesideProgram();
  std::wstring relayPipe;
  unsigned relayTimeLimitMs = 10000;
  std::wstring logFolder;
};

struct Report {
  std::string time;   // "2026-05-01 10:22:33", local
  std::string stamp;  // "20260501-102233", for the file names
  std::string computer;
  std::string user;
  std::string system;  // "Windows 6.1.7601", with Wine's version under Wine
  std::wstring examinedPlugin;
  std::string examinedHow;
  bool deviceChecked = false;
  std::wstring logFolder;
  bool logWritable = false;
  std::wstring crashFolder;  // where the bridge writes its crash dumps
  std::vector<Finding> findings;
};

Report RunDoctor(const DoctorSetup& setup);

// npvistrel-console.exe beside this program.
std::wstring ConsoleProgramPath();

}  // namespace doctor
