// A clean installation for the doctor's checks, made in this process: copies
// of the build's npVistrel.dll, Scribe.dll, camera SDK, bridge and relay with
// its manifests as they ship, with npVistrel.sha256, in a folder of their
// own, registered as the installer registers them (for the current user) in
// a scratch registry, with a site-lock policy that lists an origin,
// a bridge port of its own and the bridge's start at logon, and a profile
// folder of its own for the log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ScratchRegistry.h"
#include "tests/util/TempFolder.h"
#include "tools/doctor/Doctor.h"

namespace doctor_testing {

extern const wchar_t kPluginId[];   // @npvistrel.example/npVistrel
extern const wchar_t kPolicyKey[];  // Software\npVistrel
extern const wchar_t kListedOrigin[];

// The relay's key of each browser, below the hive, and the manifest it names.
struct HostKey {
  const char* browser;
  const wchar_t* key;
  const wchar_t* manifest;
};
extern const HostKey kHostKeys[4];

// The bridge's pipe of the doctor's relay check and of the bridges the tests
// start: the user's own may be served by a bridge of another test.
std::wstring TestPipe();

// HKCU and both views of HKLM as a 64-bit Windows keeps them, seen without
// its redirection: the 32-bit view is Software\WOW6432Node. (On this 32-bit
// Windows there is no redirection to ask for, so the doctor is shown the
// keys as they lie.)
std::vector<doctor::RegistryPlace> Windows64Places();

class CleanInstall {
 public:
  CleanInstall();
  ~CleanInstall();
  CleanInstall(const CleanInstall&) = delete;
  CleanInstall& operator=(const CleanInstall&) = delete;

  // The doctor's setup for this installation, without the device checks.
  doctor::DoctorSetup Setup() const;

  const std::wstring& Folder() const { return install_.path(); }
  std::wstring PluginPath() const { return install_ / L"npVistrel.dll"; }
  const std::wstring& Profile() const { return profile_.path(); }
  std::wstring LogFolder() const { return profile_ / L"npVistrelLog"; }
  uint16_t BridgePort() const { return bridgePort_; }

  // The keys the installer writes under software (of the scratch hive).
  static void Register(HKEY hive, const std::wstring& software, const std::wstring& id,
                       const std::wstring& dllPath);
  static void DeleteTree(HKEY hive, const std::wstring& key);
  // The relay's keys of the four browsers, naming the manifests in folder.
  static void RegisterHosts(HKEY hive, const std::wstring& folder);

 private:
  testing_util::TempFolder profile_;
  testing_util::TempFolder install_;
  std::wstring savedProfile_;
  testing_util::ScratchRegistry registry_;
  uint16_t bridgePort_ = 0;
};

// A port of the loopback address that nothing listens on now.
uint16_t FreeLoopbackPort();

// The folder of the test program, without a trailing separator.
std::wstring TestProgramFolder();
// build/shipped/, what the installers take.
std::wstring ShippedFolder();

}  // namespace doctor_testing
