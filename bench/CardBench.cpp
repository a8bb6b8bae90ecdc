// Benchmark of the page's large texts through the browser host, the real
// npVistrel.dll and Scribe.dll and the simulated camera SDK: EncodeBase64 of
// a large file (the SDK delivering its Base64 text broken into lines of 76
// characters by CR LF, as the vendor's SDK does), ReadIDCard with a large
// photo, a large text argument, RecognizeBarcode with many codes; and the
// virtual camera's own Base64 encoder. Figures are ratios against baselines
// measured in this run, so the machine's speed cancels out. Where the SDK
// does part of the work, the plug-in's own share is the call's time less the
// SDK's calls, timed on their own in the same run.
#include <windows.h>

#include <psapi.h>
#include <wincrypt.h>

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
#include "commands/sdk/QelCameraInterface.h"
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

  // A method without arguments, its result dropped.
  void Call(const char* method) {
    host::OwnedVariant result(browser_);
    browser_.ScriptCall(instance_->npp(), object_, method, {}, &result);
  }

  host::Browser& browser() { return browser_; }
  NPP npp() { return instance_->npp(); }
  NPObject* object() { return object_; }

 private:
  testing_util::TempFolder profile_;
  host::Browser browser_;
  host::PluginModule module_;
  std::unique_ptr<host::Page> page_;
  std::unique_ptr<host::InstanceHost> instance_;
  NPObject* object_ = nullptr;
};

const char kFilePath[] = "C:\\counter\\scans\\document.pdf";
const wchar_t kFilePathWide[] = L"C:\\counter\\scans\\document.pdf";

bool SameText(const host::OwnedVariant& result, const std::string& expected) {
  if (result.type() != NPVariantType_String) return false;
  const NPString& text = NPVARIANT_TO_STRING(result.get());
  return text.UTF8Length == expected.size() &&
         std::memcmp(text.UTF8Characters, expected.data(), expected.size()) == 0;
}

std::string TextOf(const host::OwnedVariant& result) {
  if (result.type() != NPVariantType_String) return std::string();
  const NPString& text = NPVARIANT_TO_STRING(result.get());
  return std::string(text.UTF8Characters, text.UTF8Length);
}

// A page call, best of `runs`, with each result released after its run.
double TimeCall(PluginPage& page, int runs, const std::function<bool(host::OwnedVariant&)>& call) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    host::OwnedVariant result(page.browser());
    const double start = Now();
    call(result);
    best = std::min(best, Now() - start);
  }
  return best;
}

double TimeEncode(PluginPage& page) {
  return TimeCall(page, 3, [&](host::OwnedVariant& result) {
    return page.EncodeBase64(kFilePath, result);
  });
}

// What the SDK itself takes for the Base64 text of path: its two calls, into
// a buffer that is already in memory, so that every cost of the plug-in's
// own buffer stays on the plug-in's side.
double TimeSdkBase64(const wchar_t* path) {
  int length = -1;
  Qel_EncodeBase64(path, &length);
  std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1);
  return BestSeconds(3, [&] {
    int again = -1;
    if (Qel_EncodeBase64(path, &again) == 0 || again != length ||
        Qel_GetBase64String(buffer.data(), length) == 0)
      std::printf("the SDK's Base64 calls failed\n");
  });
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

void ReportAtMost(const char* what, double ratio, double goal, const char* detail) {
  const bool met = ratio <= goal;
  Check(met);
  std::printf("%-52s x%6.2f (goal <= %g) %s  [%s]\n", what, ratio, goal, met ? "ok" : "MISSED",
              detail);
}

void ReportAtLeast(const char* what, double ratio, double goal, const char* detail) {
  const bool met = ratio >= goal;
  Check(met);
  std::printf("%-52s x%6.2f (goal >= %g) %s  [%s]\n", what, ratio, goal, met ? "ok" : "MISSED",
              detail);
}

// --- EncodeBase64 -------------------------------------------------------------

void BenchEncodeBase64(PluginPage& page) {
  constexpr size_t kFileBytes = 20u << 20;

  double resultBytes = 0;
  double extraPeak = 0;
  double call = 0;
  double sdk = 0;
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
    sdk = TimeSdkBase64(kFilePathWide);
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
  QelSim_Reset();

  std::printf("EncodeBase64 of a %u MiB file: %.1f MiB of Base64 from the SDK, %.1f MiB to the page\n",
              static_cast<unsigned>(kFileBytes >> 20), MiB(static_cast<double>(sdkBytes)),
              MiB(resultBytes));
  char detail[160];
  std::snprintf(detail, sizeof detail, "call %.1f ms less the SDK's %.1f ms, baseline %.1f ms",
                call * 1e3, sdk * 1e3, baseline * 1e3);
  ReportAtMost("  own share against copying it three times", (call - sdk) / baseline, 1.5, detail);
  std::printf("%-52s x%6.2f (information)\n", "  the whole call against the same", call / baseline);
  std::snprintf(detail, sizeof detail, "peak %+.1f MiB", MiB(extraPeak));
  ReportAtMost("  peak memory of the call against the result", extraPeak / resultBytes, 2.2, detail);
  std::snprintf(detail, sizeof detail, "call %.1f ms", doubleCall * 1e3);
  ReportAtMost("  time for twice the file (about 2)", doubleCall / call, 2.2, detail);
}

// --- the platform's and the virtual camera's Base64 ---------------------------

std::string RandomBytes(size_t size, unsigned int seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(Random(seed));
  return bytes;
}

// CryptBinaryToStringA of the bytes, into a buffer taken for the call, as a
// caller of it does; flags as given.
std::string CryptBase64(const std::string& bytes, DWORD flags) {
  DWORD characters = 0;
  const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
  const DWORD size = static_cast<DWORD>(bytes.size());
  if (!CryptBinaryToStringA(data, size, flags, nullptr, &characters)) return std::string();
  std::unique_ptr<char[]> text(new char[characters]);
  if (!CryptBinaryToStringA(data, size, flags, text.get(), &characters)) return std::string();
  return std::string(text.get(), characters);
}

double TimeCryptBase64(const std::string& bytes) {
  return BestSeconds(3, [&] {
    if (CryptBase64(bytes, CRYPT_STRING_BASE64).empty()) std::printf("CryptBinaryToStringA failed\n");
  });
}

// Line breaks aside, the virtual camera's text must be the platform's.
std::string WithoutLineBreaks(const std::string& text) {
  std::string one;
  one.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') one += c;
  return one;
}

// Qel_EncodeBase64 of a file, where the virtual camera reads the file and
// makes its text, against the platform's encoder on the same bytes in memory.
void BenchCameraBase64(const std::wstring& path) {
  const std::string bytes = RandomBytes(20u << 20, 3);
  if (!testing_util::WriteBytes(path, bytes)) {
    std::printf("cannot write the file for the virtual camera's Base64\n");
    Check(false);
    return;
  }
  QelSim_Reset();
  int length = -1;
  Qel_EncodeBase64(path.c_str(), &length);
  std::string lines(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  Qel_GetBase64String(&lines[0], length);
  lines.pop_back();
  if (WithoutLineBreaks(lines) != WithoutLineBreaks(CryptBase64(bytes, CRYPT_STRING_BASE64)) ||
      lines.compare(0, 78, lines.substr(0, 76) + "\r\n") != 0) {
    std::printf("the virtual camera's Base64 is not the platform's in lines of 76\n");
    Check(false);
  }
  const double camera = BestSeconds(3, [&] {
    int again = -1;
    if (Qel_EncodeBase64(path.c_str(), &again) == 0 || again != length)
      std::printf("Qel_EncodeBase64 failed\n");
  });
  const double crypt = TimeCryptBase64(bytes);
  QelSim_Reset();
  DeleteFileW(path.c_str());
  char detail[160];
  std::snprintf(detail, sizeof detail, "20 MiB file: camera %.1f ms, CryptBinaryToStringA %.1f ms",
                camera * 1e3, crypt * 1e3);
  ReportAtLeast("virtual camera's Base64 speed against the platform's", crypt / camera, 0.5,
                detail);
}

// --- ReadIDCard -------------------------------------------------------------

std::wstring Widen(const std::string& text) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], units);
  wide.pop_back();
  return wide;
}

void BenchReadIDCard(PluginPage& page, const std::string& photoPath) {
  const std::string photo = RandomBytes(10u << 20, 4);
  QelSim_Reset();
  QelSim_SetCardPhoto(photo.data(), static_cast<int>(photo.size()));
  const std::wstring widePath = Widen(photoPath);

  auto read = [&](host::OwnedVariant& result) {
    return page.browser().ScriptCall(page.npp(), page.object(), "ReadIDCard",
                                     {host::StringArg(photoPath)}, &result);
  };
  {
    host::OwnedVariant result(page.browser());
    const std::string expected =
        "\"picBase64\":\"" + CryptBase64(photo, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF) + "\"}}";
    const bool called = read(result);
    const std::string json = TextOf(result);
    if (!called || json.size() < expected.size() ||
        json.compare(json.size() - expected.size(), expected.size(), expected) != 0) {
      std::printf("ReadIDCard did not give the photo's Base64 text in its JSON\n");
      Check(false);
    }
  }
  const double call = TimeCall(page, 5, read);
  // The SDK's own part: the card read, which writes the photo, and the
  // photo's Base64 text.
  std::vector<wchar_t> fields[kQelCardFieldCount];
  for (int i = 0; i < kQelCardFieldCount; ++i) fields[i].assign(kQelCardFieldCapacity[i], L'\0');
  const double sdkRead = BestSeconds(5, [&] {
    if (Qel_ReadIDCard(fields[0].data(), fields[1].data(), fields[2].data(), fields[3].data(),
                       fields[4].data(), fields[5].data(), fields[6].data(), fields[7].data(),
                       fields[8].data(), fields[9].data(), fields[10].data(), fields[11].data(),
                       fields[12].data(), widePath.c_str()) == 0)
      std::printf("the SDK's card read failed\n");
  });
  const double sdk = sdkRead + TimeSdkBase64(widePath.c_str());
  const double crypt = TimeCryptBase64(photo);
  QelSim_Reset();
  DeleteFileW(widePath.c_str());

  char detail[200];
  std::snprintf(detail, sizeof detail,
                "call %.1f ms less the SDK's %.1f ms, CryptBinaryToStringA %.1f ms", call * 1e3,
                sdk * 1e3, crypt * 1e3);
  ReportAtMost("ReadIDCard, 10 MiB photo: own share against the platform's Base64",
               (call - sdk) / crypt, 4.0, detail);
}

// --- a large text argument ------------------------------------------------------

// A call with a 1 MiB text argument that the plug-in converts, logs in its
// preparation line and refuses, with no SDK call: SetColorMode with a mode
// that is no number. The same text as CaptureImage's path goes through the
// site lock's check of paths too, which is shown apart.
void BenchTextArgument(PluginPage& page) {
  std::string text = "C:\\\xE6\x89\xAB\xE6\x8F\x8F\\";  // "扫描" in UTF-8
  while (text.size() < (1u << 20) - 16) text += "counter-folder\\";
  text += "page.jpg";
  std::vector<wchar_t> wide(text.size() + 1);
  const double baseline = BestSeconds(5, [&] {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        static_cast<int>(wide.size()));
  });
  auto refused = [&](const char* method, const char* device) {
    return [&page, &text, method, device](host::OwnedVariant& result) {
      const bool called = page.browser().ScriptCall(
          page.npp(), page.object(), method, {host::StringArg(device), host::StringArg(text)},
          &result);
      if (!called || result.type() != NPVariantType_Int32) {
        std::printf("%s did not answer with a number\n", method);
        Check(false);
      }
      return called;
    };
  };
  const auto setColorMode = refused("SetColorMode", "0");
  const double logOn = TimeCall(page, 5, setColorMode);
  const double pathChecked = TimeCall(page, 3, refused("CaptureImage", "x"));
  page.Call("ReleaseDevice");
  const double logStopped = TimeCall(page, 5, setColorMode);
  page.Call("InitDevice");

  char detail[160];
  std::snprintf(detail, sizeof detail, "call %.2f ms, MultiByteToWideChar %.2f ms", logOn * 1e3,
                baseline * 1e3);
  ReportAtMost("a 1 MiB text argument, log on, against one conversion", logOn / baseline, 5.0,
               detail);
  std::printf("%-52s x%6.2f (information)  [call %.2f ms]\n", "  the same with the log stopped",
              logStopped / baseline, logStopped * 1e3);
  std::printf("%-52s x%6.2f (information)  [call %.2f ms]\n",
              "  as CaptureImage's path, with the path check", pathChecked / baseline,
              pathChecked * 1e3);
}

// RecognizeBarcode of an image with count codes: set in the simulated SDK
// for any image, or listed in the image's own list file, beside it.
double TimeBarcodes(PluginPage& page, int count, const std::wstring& listedImage) {
  QelSim_ClearBarcodes();
  std::string list;
  for (int i = 0; i < count; ++i) {
    const std::wstring value = L"6901234567" + std::to_wstring(100000 + i);
    if (listedImage.empty()) QelSim_AddBarcode(L"EAN13", value.c_str());
    list += "EAN13 " + std::string(value.begin(), value.end()) + "\r\n";
  }
  std::string image = kFilePath;
  if (!listedImage.empty()) {
    image = testing_util::ToAnsi(listedImage);
    if (!testing_util::WriteBytes(listedImage, "not an image") ||
        !testing_util::WriteBytes(listedImage + L".codes", list)) {
      std::printf("cannot write the image and its list of codes\n");
      Check(false);
    }
  }
  const std::string last = "{\"EAN13\":\"6901234567" + std::to_string(100000 + count - 1) + "\"}]}";
  auto recognize = [&](host::OwnedVariant& result) {
    const bool called = page.browser().ScriptCall(page.npp(), page.object(), "RecognizeBarcode",
                                                  {host::StringArg(image)}, &result);
    const std::string json = TextOf(result);
    if (!called || json.size() < last.size() ||
        json.compare(json.size() - last.size(), last.size(), last) != 0) {
      std::printf("RecognizeBarcode did not list its %d codes\n", count);
      Check(false);
    }
    return called;
  };
  const double seconds = TimeCall(page, 5, recognize);
  QelSim_ClearBarcodes();
  return seconds;
}

void BenchBarcodes(PluginPage& page, const std::wstring& image) {
  for (const std::wstring& listed : {std::wstring(), image}) {
    const double hundred = TimeBarcodes(page, 100, listed);
    const double thousand = TimeBarcodes(page, 1000, listed);
    char detail[160];
    std::snprintf(detail, sizeof detail, "1,000 codes %.2f ms, 100 codes %.2f ms", thousand * 1e3,
                  hundred * 1e3);
    ReportAtMost(listed.empty() ? "RecognizeBarcode, 1,000 codes against 100 (set)"
                                : "  the same with the codes in the image's list file",
                 thousand / hundred, 12.0, detail);
  }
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
  std::printf("Large texts through the page, ANSI code page %u\n", GetACP());
  {
    testing_util::TempFolder photos;
    PluginPage page;
    if (!page.Open()) {
      std::printf("the page could not start the plug-in\n");
      return 1;
    }
    // The peak memory first, while the process has held little.
    BenchEncodeBase64(page);
    BenchReadIDCard(page, testing_util::ToAnsi(photos / L"card photo.jpg"));
    BenchTextArgument(page);
    BenchBarcodes(page, photos / L"page.jpg");
    BenchCameraBase64(photos / L"file.bin");
  }
  CheckMeter();
  return allGoalsMet ? 0 : 1;
}
