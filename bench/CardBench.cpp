// Benchmark of the page's EncodeBase64 through the browser host, the real
// npVistrel.dll and Scribe.dll, with the simulated camera SDK delivering the
// Base64 text of a large file broken into lines of 76 characters by CR LF, as
// the vendor's SDK does. Figures are ratios against baselines measured in
// this run, so the machine's speed cancels out.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Browser.h"
#include "host/InstanceHost.h"
#include "bench/BenchTiming.h"
#include "host/Page.h"
#include "host/PluginModule.h"
#include "simulator/SimulatorControl.h"
#include "tests/util/TempFolder.h"

namespace {

using bench::allGoalsMet;
using bench::BestSeconds;
using bench::MemoryNow;
using bench::Now;
using bench::Random;

void Check(bool met) { allGoalsMet = allGoalsMet && met; }

// The Base64 text of size random bytes: one line, and broken after every 76
// characters by CR LF (none after the last line).
struct Base64Texts {
  std::string oneLine;
  std::string lines;
};

Base64Texts MakeBase64(size_t size, unsigned int seed) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Base64Texts texts;
  texts.oneLine.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    unsigned int group = 0;
    const size_t count = std::min<size_t>(3, size - i);
    for (size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < count ? (Random(seed) & 0xFF) : 0);
    for (size_t k = 0; k < 4; ++k)
      texts.oneLine += k <= count ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  texts.lines.reserve(texts.oneLine.size() / 76 * 78 + 78);
  for (size_t i = 0; i < texts.oneLine.size(); i += 76) {
    if (i > 0) texts.lines += "\r\n";
    texts.lines.append(texts.oneLine, i, 76);
  }
  return texts;
}

// The most memory the process held since the moment `before` was taken,
// beyond what it held then: the larger of the peak working set's and the
// peak private bytes' growth. Wine fills the peak working set from Linux's
// high-water mark of resident memory (VmHWM), and the "peak" private bytes
// with the current ones, so under Wine the first carries the peak; Windows
// keeps both. Both peaks are the process's lifetime peaks: when the process
// held more before `before` than during the call, this overstates the call.
double ExtraPeakBytes(const PROCESS_MEMORY_COUNTERS_EX& before,
                      const PROCESS_MEMORY_COUNTERS_EX& after) {
  const double workingSet =
      static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
  const double privateBytes =
      static_cast<double>(after.PeakPagefileUsage) - static_cast<double>(before.PagefileUsage);
  return std::max(workingSet, privateBytes);
}

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder;
}

// A browser with npVistrel.dll loaded, one instance on a page, its
// scriptable object, and the operation log started in a folder of its own.
class PluginPage {
 public:
  bool Open() {
    SetEnvironmentVariableW(L"USERPROFILE", profile_.path().c_str());
    std::string error;
    if (!module_.Load(ProgramFolder() + L"npVistrel.dll", &error)) {
      std::printf("cannot load npVistrel.dll: %s\n", error.c_str());
      return false;
    }
    if (module_.GetEntryPoints() != NPERR_NO_ERROR || module_.Initialize(browser_) != NPERR_NO_ERROR)
      return false;
    page_ = std::make_unique<host::Page>(browser_);
    instance_ = std::make_unique<host::InstanceHost>(module_, *page_);
    if (instance_->New() != NPERR_NO_ERROR || instance_->SetWindow(320, 240) != NPERR_NO_ERROR ||
        instance_->GetScriptableObject(&object_) != NPERR_NO_ERROR || object_ == nullptr)
      return false;
    host::OwnedVariant result(browser_);
    return browser_.ScriptCall(instance_->npp(), object_, "InitDevice", {}, &result) &&
           result.type() == NPVariantType_Int32 && result.AsInt() == 0;
  }

  ~PluginPage() {
    if (object_ != nullptr) browser_.ReleaseObject(object_);
    instance_.reset();
    page_.reset();
    if (module_.Module() != nullptr) module_.Shutdown();
  }

  // EncodeBase64(path) as a page script calls it; the String stays in result.
  bool EncodeBase64(const std::string& path, host::OwnedVariant& result) {
    return browser_.ScriptCall(instance_->npp(), object_, "EncodeBase64",
                               {host::StringArg(path)}, &result);
  }

  host::Browser& browser() { return browser_; }

 private:
  testing_util::TempFolder profile_;
  host::Browser browser_;
  host::PluginModule module_;
  std::unique_ptr<host::Page> page_;
  std::unique_ptr<host::InstanceHost> instance_;
  NPObject* object_ = nullptr;
};

const char kFilePath[] = "C:\\counter\\scans\\document.pdf";

bool SameText(const host::OwnedVariant& result, const std::string& expected) {
  if (result.type() != NPVariantType_String) return false;
  const NPString& text = NPVARIANT_TO_STRING(result.get());
  return text.UTF8Length == expected.size() &&
         std::memcmp(text.UTF8Characters, expected.data(), expected.size()) == 0;
}

// The page's call, best of three, with each result released after its run.
double TimeEncode(PluginPage& page) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    host::OwnedVariant result(page.browser());
    const double start = Now();
    page.EncodeBase64(kFilePath, result);
    best = std::min(best, Now() - start);
  }
  return best;
}

// The baseline: the SDK's number of bytes copied three times, each time into
// a buffer taken for the copy, as the call has to take its buffers.
double TimeBaseline(const std::string& source) {
  return BestSeconds(3, [&] {
    std::unique_ptr<char[]> copies[3];
    const char* from = source.data();
    for (std::unique_ptr<char[]>& copy : copies) {
      copy.reset(new char[source.size()]);
      std::memcpy(copy.get(), from, source.size());
      from = copy.get();
    }
    if (copies[2][source.size() / 2] != source[source.size() / 2]) std::printf("copy failed\n");
  });
}

void Bench(PluginPage& page) {
  constexpr size_t kFileBytes = 20u << 20;

  double resultBytes = 0;
  double extraPeak = 0;
  double call = 0;
  double baseline = 0;
  size_t sdkBytes = 0;
  {
    Base64Texts texts = MakeBase64(kFileBytes, 1);
    QelSim_SetBase64(texts.lines.c_str());
    sdkBytes = texts.lines.size();
    // Memory first, before any larger block has been held.
    texts.lines = std::string();
    const PROCESS_MEMORY_COUNTERS_EX before = MemoryNow();
    {
      host::OwnedVariant result(page.browser());
      const bool called = page.EncodeBase64(kFilePath, result);
      const PROCESS_MEMORY_COUNTERS_EX after = MemoryNow();
      extraPeak = ExtraPeakBytes(before, after);
      resultBytes = static_cast<double>(texts.oneLine.size());
      if (!called || !SameText(result, texts.oneLine)) {
        std::printf("EncodeBase64 did not give the file's Base64 text on one line\n");
        Check(false);
      }
    }
    call = TimeEncode(page);
    std::string source(sdkBytes, 'A');
    baseline = TimeBaseline(source);
  }

  double doubleCall = 0;
  {
    Base64Texts texts = MakeBase64(2 * kFileBytes, 2);
    QelSim_SetBase64(texts.lines.c_str());
    texts = Base64Texts();
    doubleCall = TimeEncode(page);
  }
  QelSim_SetBase64("");

  std::printf("EncodeBase64 of a %u MiB file: %.1f MiB of Base64 from the SDK, %.1f MiB to the page\n",
              static_cast<unsigned>(kFileBytes >> 20), MiB(static_cast<double>(sdkBytes)),
              MiB(resultBytes));
  const double timeRatio = call / baseline;
  Check(timeRatio <= 10.0);
  std::printf("%-46s x%5.2f (goal <= 10) %s  [call %7.1f ms, baseline %7.1f ms]\n",
              "  time against copying it three times", timeRatio,
              timeRatio <= 10.0 ? "ok" : "MISSED", call * 1e3, baseline * 1e3);
  const double memoryRatio = extraPeak / resultBytes;
  Check(memoryRatio <= 4.0);
  std::printf("%-46s x%5.2f (goal <= 4) %s  [peak %+.1f MiB]\n",
              "  peak memory of the call against the result", memoryRatio,
              memoryRatio <= 4.0 ? "ok" : "MISSED", MiB(extraPeak));
  const double scaling = doubleCall / call;
  Check(scaling <= 2.2);
  std::printf("%-46s x%5.2f (goal about 2, <= 2.2) %s  [call %7.1f ms]\n",
              "  time for twice the file", scaling, scaling <= 2.2 ? "ok" : "MISSED",
              doubleCall * 1e3);
}

// The meter sees a peak that is over by the time it is read: a block of
// known size, written and freed, raises the measured peak by its size.
void CheckMeter() {
  const PROCESS_MEMORY_COUNTERS_EX start = MemoryNow();
  // Above the peak so far, which the block must exceed to show.
  const double earlier =
      static_cast<double>(start.PeakWorkingSetSize) - static_cast<double>(start.WorkingSetSize);
  const size_t block = static_cast<size_t>(std::max(0.0, earlier)) + (64u << 20);
  {
    // Volatile writes, one a page, which the compiler cannot leave out.
    std::unique_ptr<char[]> bytes(new char[block]);
    volatile char* const pages = bytes.get();
    for (size_t i = 0; i < block; i += 4096) pages[i] = 1;
  }
  const double seen = ExtraPeakBytes(start, MemoryNow());
  const bool met = seen >= 0.95 * static_cast<double>(block) && seen <= 1.05 * static_cast<double>(block) + (4u << 20);
  Check(met);
  std::printf("%-46s %.1f MiB seen for %.1f MiB %s\n", "meter check: a block written and freed",
              MiB(seen), MiB(static_cast<double>(block)), met ? "ok" : "FAILED");
}

}  // namespace

int main() {
  std::printf("EncodeBase64 benchmark, ANSI code page %u\n", GetACP());
  {
    PluginPage page;
    if (!page.Open()) {
      std::printf("the page could not start the plug-in\n");
      return 1;
    }
    Bench(page);
  }
  CheckMeter();
  return allGoalsMet ? 0 : 1;
}
