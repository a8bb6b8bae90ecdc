// What the site lock costs a page, through the browser host, the real
// npVistrel.dll and Scribe.dll with the simulated camera SDK. Figures are
// ratios against baselines measured in this run:
// - a refused call (an unlisted page's CaptureImage) against an allowed call
//   that fails in the SDK: at most 1.1;
// - an allowed CaptureImage against the same call less the site lock's own
//   checks (the origin's standing and the path rules, timed on their own in
//   this process with the same policy and path): at most 1.05;
// - the same allowed CaptureImage with AllowedFolders set, against the call
//   without it: one folder at most 1.1, twenty folders (the path's one
//   last) at most 1.3.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "host/Browser.h"
#include "host/InstanceHost.h"
#include "host/Page.h"
#include "host/PluginModule.h"
#include "policy/PathRules.h"
#include "simulator/SimulatorControl.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/util/TempFolder.h"

namespace {

using bench::allGoalsMet;
using bench::BestSeconds;
using testing_util::ScratchRegistry;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// One element on a page of the given address, its log started.
class Element {
 public:
  Element(host::Browser& browser, host::PluginModule& module, const std::string& href)
      : browser_(browser), page_(browser), instance_(module, page_) {
    page_.SetLocation(href);
    ok_ = instance_.New() == NPERR_NO_ERROR && instance_.SetWindow(320, 240) == NPERR_NO_ERROR &&
          instance_.GetScriptableObject(&object_) == NPERR_NO_ERROR && object_ != nullptr;
    if (ok_) Call("InitDevice", {});
  }
  ~Element() {
    if (object_ != nullptr) browser_.ReleaseObject(object_);
  }
  bool ok() const { return ok_; }
  int Call(const char* method, const std::vector<std::string>& texts) {
    std::vector<NPVariant> args;
    for (const std::string& text : texts) args.push_back(host::StringArg(text));
    host::OwnedVariant result(browser_);
    browser_.ScriptCall(instance_.npp(), object_, method, args, &result);
    return result.type() == NPVariantType_Int32 ? result.AsInt() : 0x7FFFFFFF;
  }

 private:
  host::Browser& browser_;
  host::Page page_;
  host::InstanceHost instance_;
  NPObject* object_ = nullptr;
  bool ok_ = false;
};

void Report(const char* what, double ratio, double goal) {
  const bool met = ratio <= goal;
  allGoalsMet = allGoalsMet && met;
  std::printf("%-64s %6.3f (goal <= %.2f) %s\n", what, ratio, goal, met ? "met" : "MISSED");
}

}  // namespace

int main() {
  testing_util::TempFolder profile;
  SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
  host::Browser browser;
  host::PluginModule module;
  std::string error;
  if (!module.Load(ProgramFolder() + L"npVistrel.dll", &error) ||
      module.GetEntryPoints() != NPERR_NO_ERROR || module.Initialize(browser) != NPERR_NO_ERROR) {
    std::printf("cannot load npVistrel.dll: %s\n", error.c_str());
    return 2;
  }
  std::printf("site lock, code page %u\n", GetACP());
  {
    Element allowed(browser, module, "http://localhost/counter");
    Element unlisted(browser, module, "https://unlisted.example/counter");
    if (!allowed.ok() || !unlisted.ok()) return 2;
    const std::string path = "C:\\users\\Public\\npVistrel bench\\scan.jpg";
    const std::wstring widePath(path.begin(), path.end());
    constexpr int kCalls = 2000;
    constexpr int kRuns = 5;

    QelSim_SetResult("Qel_CaptureImage", 0);  // fails in the SDK, logged as a failure
    QelSim_SetLastError(9, L"");
    const double failing = BestSeconds(kRuns, [&] {
      for (int i = 0; i < kCalls; ++i) allowed.Call("CaptureImage", {"0", path});
    });
    const double refused = BestSeconds(kRuns, [&] {
      for (int i = 0; i < kCalls; ++i) unlisted.Call("CaptureImage", {"0", path});
    });
    Report("refused call / allowed call that fails in the SDK", refused / failing, 1.1);

    QelSim_SetResult("Qel_CaptureImage", 1);  // succeeds without writing a file
    const double allowedCall = BestSeconds(kRuns, [&] {
      for (int i = 0; i < kCalls; ++i) allowed.Call("CaptureImage", {"0", path});
    });
    const policy::SiteLockPolicy policy = policy::ReadSiteLockPolicy();
    // As the dispatch does it: the argument's text taken as a path, checked,
    // and compared with the full path the SDK would be given.
    const wchar_t* const argument = widePath.c_str();
    const double checks = BestSeconds(kRuns, [&] {
      for (int i = 0; i < kCalls; ++i) {
        const std::wstring text = argument;
        const policy::PathCheck check = policy::CheckPagePath(policy, text);
        if (!check.allowed || check.fullPath != text)
          std::printf("the bench's path was refused or changed: %ls\n", check.rule.c_str());
      }
    });
    std::printf("  allowed CaptureImage %.1f us, of which the site lock's checks %.1f us\n",
                allowedCall / kCalls * 1e6, checks / kCalls * 1e6);
    Report("allowed call / the same call without the site lock's checks",
           allowedCall / (allowedCall - checks), 1.05);
    allowed.Call("ReleaseDevice", {});
  }
  {
    // The same call under policies that set AllowedFolders, each page made
    // after its policy is written (a page reads it once).
    const std::string path = "C:\\users\\Public\\npVistrel bench\\scan.jpg";
    constexpr int kCalls = 2000;
    constexpr int kRuns = 7;
    QelSim_SetResult("Qel_CaptureImage", 1);
    const auto timeWithFolders = [&](const std::vector<std::wstring>* folders) {
      ScratchRegistry registry;
      if (folders != nullptr)
        ScratchRegistry::SetMultiString(HKEY_LOCAL_MACHINE, policy::kSettingsKey, L"AllowedFolders", *folders);
      Element page(browser, module, "http://localhost/counter");
      if (!page.ok() || page.Call("CaptureImage", {"0", path}) != 0) {
        std::printf("the bench's path call failed\n");
        allGoalsMet = false;
      }
      const double seconds = BestSeconds(kRuns, [&] {
        for (int i = 0; i < kCalls; ++i) page.Call("CaptureImage", {"0", path});
      });
      page.Call("ReleaseDevice", {});
      return seconds;
    };
    std::vector<std::wstring> one = {L"C:\\users\\Public\\npVistrel bench"};
    std::vector<std::wstring> twenty;
    for (int i = 1; i < 20; ++i) twenty.push_back(L"C:\\users\\Public\\npVistrel other " + std::to_wstring(i));
    twenty.push_back(one.front());
    double none = 1e30, withOne = 1e30, withTwenty = 1e30;
    for (int round = 0; round < 3; ++round) {  // interleaved: a slow moment costs each alike
      none = std::min(none, timeWithFolders(nullptr));
      withOne = std::min(withOne, timeWithFolders(&one));
      withTwenty = std::min(withTwenty, timeWithFolders(&twenty));
    }
    std::printf("  path call %.1f us without AllowedFolders, %.1f us with one, %.1f us with 20\n",
                none / kCalls * 1e6, withOne / kCalls * 1e6, withTwenty / kCalls * 1e6);
    Report("path call with one allowed folder / without AllowedFolders", withOne / none, 1.1);
    Report("path call with 20 allowed folders / without AllowedFolders", withTwenty / none, 1.3);
  }
  module.Shutdown();
  return allGoalsMet ? 0 : 1;
}
