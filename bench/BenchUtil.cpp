// Benchmarks of CStringAndFilePro through the DLL, as an outside program sees
// it. Every figure is a ratio against a baseline measured in this run, so the
// machine's speed cancels out: baseline time / call time (1.0 is as fast as
// the baseline).
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "util/CStringAndFilePro.h"

namespace {

using Pro = CStringAndFilePro;

using bench::allGoalsMet;
using bench::BestSeconds;
using bench::MemoryNow;
using bench::Now;
using bench::Random;

// A call faster than the baseline gives a ratio above 1. With a baseline of 400 ms and a call of
// 500 ms the ratio is 0.80, which just meets a goal of 0.8.
void Report(const char* what, double baselineSeconds, double callSeconds, double goal) {
  const double ratio = baselineSeconds / callSeconds;
  const bool met = ratio >= goal;
  // The AND keeps an earlier miss: a later goal that is met cannot set the flag back to true.
  allGoalsMet = allGoalsMet && met;
  std::printf("%-44s ratio %5.2f (goal >= %.2f) %s  [call %8.2f ms, baseline %8.2f ms]\n", what,
              ratio, goal, met ? "ok" : "MISSED", callSeconds * 1e3, baselineSeconds * 1e3);
}

// Guards against work that grows faster than the input. 10 ms and then 21 ms give 2.10 and pass;
// quadratic work would give about 4. The limit of 2.2 leaves a tenth for noise.
void ReportScaling(const char* what, double oneSeconds, double twoSeconds) {
  const double ratio = twoSeconds / oneSeconds;
  const bool met = ratio <= 2.2;
  allGoalsMet = allGoalsMet && met;
  std::printf("%-44s time x%4.2f for twice the input (goal about 2) %s\n", what, ratio,
              met ? "ok" : "MISSED");
}

// --- MD5 of a file --------------------------------------------------------

struct Md5Context {
  // The platform's MD5 routines write straight into this struct, so the order and sizes of the
  // fields must stay as they are: 8 + 16 + 64 + 16 = 104 bytes, with unsigned long 4 bytes wide on
  // Windows.
  unsigned long bitCount[2];
  unsigned long state[4];
  unsigned char block[64];
  unsigned char digest[16];
};
using Md5Init = void(WINAPI*)(Md5Context*);
using Md5Update = void(WINAPI*)(Md5Context*, const unsigned char*, unsigned int);
using Md5Final = void(WINAPI*)(Md5Context*);

// Returns null when the library does not export the name, so the caller must check before calling.
// The cast goes through void (*)() because GCC and Clang take that as a neutral function type and
// do not warn about it.
template <typename Routine>
Routine Find(HMODULE library, const char* name) {
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

double MiB(SIZE_T after, SIZE_T before) {
  // Each side becomes a double before the subtraction: SIZE_T is unsigned, and a drop in usage
  // would otherwise wrap to a huge number instead of coming out negative.
  return (static_cast<double>(after) - static_cast<double>(before)) / (1024.0 * 1024.0);
}

void BenchFileDigest() {
  // Must stay a multiple of kChunk, since the file is written in whole chunks: here 256 of them.
  constexpr DWORD kFileBytes = 256u << 20;
  constexpr DWORD kChunk = 1u << 20;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // The process id keeps two benchmarks running at the same time from using one file.
  const std::wstring path =
      std::wstring(temp) + L"vistrel-bench-" + std::to_wstring(GetCurrentProcessId()) + L".bin";

  {
    // The inner scope frees this block before the memory counters are read.
    std::vector<unsigned char> chunk(kChunk);
    unsigned int seed = 1;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::printf("cannot create the file for the MD5 benchmark\n");
      allGoalsMet = false;
      return;
    }
    for (DWORD done = 0; done < kFileBytes; done += kChunk) {
      for (unsigned char& b : chunk) {
        // The seed runs on from chunk to chunk, so the chunks differ, yet every run of the program
        // writes the same file.
        b = static_cast<unsigned char>(Random(seed));
      }
      DWORD written = 0;
      WriteFile(file, chunk.data(), kChunk, &written, nullptr);
    }
    // The file was opened with no sharing, so it has to be closed before GetMD5FromFile can open
    // it by its path.
    CloseHandle(file);
  }

  // Memory first, while nothing large has been allocated yet. The extra
  // memory is the peak after the call less the usage just before it: an
  // upper bound, since an earlier peak counts as the call's too.
  wchar_t digest[33] = {};
  const PROCESS_MEMORY_COUNTERS_EX before = MemoryNow();
  Pro::GetMD5FromFile(path.c_str(), digest);
  const PROCESS_MEMORY_COUNTERS_EX after = MemoryNow();

  const double call = BestSeconds(3, [&] { Pro::GetMD5FromFile(path.c_str(), digest); });

  const HMODULE advapi = LoadLibraryA("advapi32.dll");
  const Md5Init init = Find<Md5Init>(advapi, "MD5Init");
  const Md5Update update = Find<Md5Update>(advapi, "MD5Update");
  const Md5Final final = Find<Md5Final>(advapi, "MD5Final");
  if (init == nullptr || update == nullptr || final == nullptr) {
    std::printf("advapi32 has no MD5 routines: no baseline\n");
    DeleteFileW(path.c_str());
    allGoalsMet = false;
    return;
  }
  // The baseline's own buffer shows that the meter sees a whole-file block.
  const PROCESS_MEMORY_COUNTERS_EX beforeBuffer = MemoryNow();
  // The vector zeroes its elements, which touches every page, so the block counts in the working
  // set as well as in the pagefile usage.
  std::vector<unsigned char> bytes(kFileBytes);
  {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0;
    ReadFile(file, bytes.data(), kFileBytes, &got, nullptr);
    CloseHandle(file);
  }
  const PROCESS_MEMORY_COUNTERS_EX afterBuffer = MemoryNow();
  Md5Context context = {};
  const double baseline = BestSeconds(3, [&] {
    // Each run starts from an empty context, because MD5Final ends the digest. The one left by the
    // last run is compared below.
    context = Md5Context{};
    init(&context);
    // The baseline hashes bytes already in memory while the call also reads the file, so the goal
    // below is under 1: at 0.8 the call may take 1.25 times as long.
    update(&context, bytes.data(), kFileBytes);
    final(&context);
  });
  DeleteFileW(path.c_str());

  wchar_t expected[33] = {};
  for (int i = 0; i < 16; ++i) {
    // High half first, in lower case: the byte 0x3F becomes "3f". The array starts zeroed, so its
    // 33rd element ends the text.
    expected[2 * i] = L"0123456789abcdef"[context.digest[i] >> 4];
    expected[2 * i + 1] = L"0123456789abcdef"[context.digest[i] & 0x0F];
  }
  if (std::wstring(expected) != digest) {
    std::printf("GetMD5FromFile gave a different digest from the platform's\n");
    allGoalsMet = false;
  }

  Report("GetMD5FromFile, 256 MiB file vs MD5 in memory", baseline, call, 0.8);
  const double workingSet = MiB(after.PeakWorkingSetSize, before.WorkingSetSize);
  const double pagefile = MiB(after.PeakPagefileUsage, before.PagefileUsage);
  // The larger figure is judged, so memory that is committed but never touched counts too,
  // although the working set does not show it.
  const double extra = std::max(workingSet, pagefile);
  const bool met = extra < 4.0;
  allGoalsMet = allGoalsMet && met;
  std::printf("%-44s peak working set %+.2f MiB, peak pagefile %+.2f MiB (goal < 4 MiB) %s\n",
              "GetMD5FromFile, extra memory of the call", workingSet, pagefile,
              met ? "ok" : "MISSED");
  // Printed but not judged. Both figures should come out near 256 MiB or more; if they did not,
  // the small ones above would prove nothing.
  std::printf("%-44s peak working set %+.2f MiB, peak pagefile %+.2f MiB (meter check)\n",
              "  the same on a 256 MiB block in memory",
              MiB(afterBuffer.PeakWorkingSetSize, beforeBuffer.WorkingSetSize),
              MiB(afterBuffer.PeakPagefileUsage, beforeBuffer.PagefileUsage));
}

// --- TEA string cipher ----------------------------------------------------

const char kKeyText[] = "0123456789ABCDEFFEDCBA9876543210";
// The bytes of kKeyText read as little-endian words: "01234567" is the bytes 01 23 45 67, hence
// 0x67452301. The two must change together, or the bare loop uses another key than the calls.
const uint32_t kKey[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

uint32_t Word(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The bare cipher over the same blocks: no key text, no hexadecimal text.
uint32_t BareTeaEncrypt(const std::vector<unsigned char>& data, std::vector<uint32_t>& out) {
  uint32_t mix = 0;
  // The data must be a whole number of 8-byte blocks, and out must hold a quarter as many words as
  // there are bytes; neither is checked.
  for (size_t i = 0, o = 0; i < data.size(); i += 8, o += 2) {
    uint32_t y = Word(&data[i]), z = Word(&data[i + 4]), sum = 0;
    for (int n = 0; n < 32; ++n) {
      sum += 0x9E3779B9u;
      y += ((z << 4) + kKey[0]) ^ (z + sum) ^ ((z >> 5) + kKey[1]);
      z += ((y << 4) + kKey[2]) ^ (y + sum) ^ ((y >> 5) + kKey[3]);
    }
    out[o] = y;
    out[o + 1] = z;
    mix ^= y;
  }
  return mix;
}

// Works in place, so the words are overwritten. When it is timed repeatedly, only the first run
// turns the cipher back into the data; later runs transform the result again, at the same cost,
// since the steps do not depend on the values.
uint32_t BareTeaDecrypt(std::vector<uint32_t>& words) {
  uint32_t mix = 0;
  for (size_t o = 0; o < words.size(); o += 2) {
    // The sum that encryption ends with: 32 times 0x9E3779B9, cut to 32 bits. The rounds then run
    // backwards, z before y, because encryption changed z last.
    uint32_t y = words[o], z = words[o + 1], sum = 0xC6EF3720u;
    for (int n = 0; n < 32; ++n) {
      z -= ((y << 4) + kKey[2]) ^ (y + sum) ^ ((y >> 5) + kKey[3]);
      y -= ((z << 4) + kKey[0]) ^ (z + sum) ^ ((z >> 5) + kKey[1]);
      sum -= 0x9E3779B9u;
    }
    words[o] = y;
    words[o + 1] = z;
    mix ^= z;
  }
  return mix;
}

// Takes the mix that the bare loops return. A write to a volatile must happen, so the compiler
// cannot drop the loops as work without a result.
volatile uint32_t sink;

struct CipherTimes {
  double encrypt, decrypt, bareEncrypt, bareDecrypt;
};

// The size must be a multiple of 8 and not zero, as the bare loops need whole blocks. The order
// matters too: decryption reads what encryption left in cipher, and the bare decryption reads the
// words of the bare encryption.
CipherTimes TimeCipher(unsigned int bytes) {
  std::vector<unsigned char> data(bytes);
  unsigned int seed = 7;
  for (unsigned char& b : data) {
    b = static_cast<unsigned char>(Random(seed));
  }
  // The encrypted text is hexadecimal, two characters for each byte: 1 MiB of data needs 2 MiB
  // here.
  std::vector<unsigned char> cipher(bytes * 2);
  std::vector<unsigned char> plain(bytes);
  std::vector<uint32_t> words(bytes / 4);
  CipherTimes t;
  t.encrypt = BestSeconds(5, [&] {
    // Set inside the run, so each run starts with the full capacity whatever the call leaves in
    // the variable.
    unsigned int length = static_cast<unsigned int>(cipher.size());
    Pro::EncryptString(data.data(), bytes, kKeyText, cipher.data(), length);
  });
  t.decrypt = BestSeconds(5, [&] {
    unsigned int length = bytes;
    Pro::DecryptString(cipher.data(), bytes * 2, kKeyText, plain.data(), length);
  });
  if (plain != data) {
    std::printf("the cipher round trip failed\n");
    allGoalsMet = false;
  }
  t.bareEncrypt = BestSeconds(5, [&] { sink = BareTeaEncrypt(data, words); });
  t.bareDecrypt = BestSeconds(5, [&] { sink = BareTeaDecrypt(words); });
  return t;
}

void BenchCipher() {
  const CipherTimes one = TimeCipher(1u << 20);
  const CipherTimes two = TimeCipher(2u << 20);
  Report("EncryptString, 1 MiB vs bare TEA loop", one.bareEncrypt, one.encrypt, 0.5);
  Report("DecryptString, 1 MiB vs bare TEA loop", one.bareDecrypt, one.decrypt, 0.5);
  ReportScaling("EncryptString, 2 MiB vs 1 MiB", one.encrypt, two.encrypt);
  ReportScaling("DecryptString, 2 MiB vs 1 MiB", one.decrypt, two.decrypt);
}

// --- Conversions ----------------------------------------------------------

int WideToBytes(unsigned int codePage, const std::wstring& text, std::vector<char>& out) {
  // With -1 the terminating null is converted and counted too. The result is 0 on failure, for
  // example when out is too small.
  return WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(),
                             static_cast<int>(out.size()), nullptr, nullptr);
}

int BytesToWide(unsigned int codePage, const char* text, std::vector<wchar_t>& out) {
  return MultiByteToWideChar(codePage, 0, text, -1, out.data(), static_cast<int>(out.size()));
}

void BenchConversions() {
  // Text that the active code page holds whole: Chinese under 936, accented
  // Latin under the others; 16 MiB in the active code page.
  const std::wstring piece = GetACP() == 936 ? L"\u6587\u672C\u8F6C\u6362 Vistrel 0123, "
                                             : L"Caf\u00E9 cr\u00E8me Vistrel 0123, ";
  std::wstring wide;
  std::vector<char> scratch(64);
  // Less one for the terminating null. Under code page 936 the piece is 19 characters and 23
  // bytes.
  const int pieceBytes = WideToBytes(CP_ACP, piece, scratch) - 1;
  const size_t kTextBytes = 16u << 20;
  wide.reserve(kTextBytes / pieceBytes * piece.size() + piece.size());
  // Stops before the text would pass 16 MiB: with 23 bytes a piece that is 729,444 pieces, or
  // 16,777,212 bytes.
  for (size_t bytes = 0; bytes + pieceBytes <= kTextBytes; bytes += pieceBytes) {
    wide += piece;
  }
  // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
  // units; the extra byte is for the terminating null.
  std::vector<char> ansi(wide.size() * 3 + 1);
  // Cut to the length returned, which includes the null, so data() can be passed on as a
  // terminated string.
  ansi.resize(WideToBytes(CP_ACP, wide, ansi));
  std::vector<char> utf8(wide.size() * 3 + 1);
  utf8.resize(WideToBytes(CP_UTF8, wide, utf8));

  std::vector<char> bytesOut(wide.size() * 3 + 1);
  std::vector<wchar_t> wideOut(wide.size() + 1);
  const int bytesCapacity = static_cast<int>(bytesOut.size());
  const int wideCapacity = static_cast<int>(wideOut.size());
  const int runs = 7;

  const double w2c = BestSeconds(runs, [&] {
    Pro::ConvertWChar2Char(wide.c_str(), bytesOut.data(), bytesCapacity, CP_ACP);
  });
  const double w2cBase = BestSeconds(runs, [&] { WideToBytes(CP_ACP, wide, bytesOut); });
  Report("ConvertWChar2Char, 16 MiB vs one platform call", w2cBase, w2c, 0.45);

  const double c2w = BestSeconds(runs, [&] {
    Pro::ConvertChar2WChar(ansi.data(), wideOut.data(), wideCapacity, CP_ACP);
  });
  const double c2wBase = BestSeconds(runs, [&] { BytesToWide(CP_ACP, ansi.data(), wideOut); });
  Report("ConvertChar2WChar, 16 MiB vs one platform call", c2wBase, c2w, 0.45);

  // The two-step conversions go through UTF-16: their baseline is one
  // platform call per step into buffers that are already there.
  auto twoSteps = [&](unsigned int from, const char* text, unsigned int to) {
    // The second step reads wideOut up to the null that this step writes.
    BytesToWide(from, text, wideOut);
    return WideCharToMultiByte(to, 0, wideOut.data(), -1, bytesOut.data(), bytesCapacity, nullptr,
                               nullptr);
  };
  // The same with the wide text in a buffer taken for the call, as the
  // functions must: first writes to fresh pages cost page faults, which
  // this figure shows apart from the platform's work.
  auto twoStepsFresh = [&](unsigned int from, const char* text, unsigned int to) {
    // A capacity of 0 only asks for the length, null included, so this variant scans the source
    // twice. The array is left uninitialised: the conversion itself makes the first writes to its
    // pages, inside the timed run.
    const int units = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
    std::unique_ptr<wchar_t[]> fresh(new wchar_t[units + 1]);
    MultiByteToWideChar(from, 0, text, -1, fresh.get(), units);
    return WideCharToMultiByte(to, 0, fresh.get(), -1, bytesOut.data(), bytesCapacity, nullptr,
                               nullptr);
  };
  // Pairs a call with the text and code pages its baseline converts; they must describe the same
  // conversion, or the ratio compares different work.
  struct TwoStep {
    const char* name;
    const char* text;
    unsigned int from, to;
    std::function<bool()> call;
  };
  const unsigned int acp = GetACP();
  const TwoStep twoStepCases[] = {
      {"GBK2UTF8", ansi.data(), CP_ACP, CP_UTF8,
       [&] { return Pro::GBK2UTF8(ansi.data(), bytesOut.data(), bytesCapacity); }},
      {"UTF82GBK", utf8.data(), CP_UTF8, CP_ACP,
       [&] { return Pro::UTF82GBK(utf8.data(), bytesOut.data(), bytesCapacity); }},
      {"ConvertACP", ansi.data(), acp, CP_UTF8,
       [&] { return Pro::ConvertACP(ansi.data(), bytesOut.data(), bytesCapacity, acp, CP_UTF8); }},
  };
  for (const TwoStep& c : twoStepCases) {
    const double call = BestSeconds(runs, [&] { c.call(); });
    const double base = BestSeconds(runs, [&] { twoSteps(c.from, c.text, c.to); });
    const double withBuffer = BestSeconds(runs, [&] { twoStepsFresh(c.from, c.text, c.to); });
    Report((std::string(c.name) + ", 16 MiB vs one platform call a step").c_str(), base, call,
           0.45);
    // Leaves allGoalsMet alone; only the Report above decides.
    std::printf("%-44s ratio %5.2f (information)  [baseline %8.2f ms]\n",
                "  ... when the baseline takes its wide buffer", withBuffer / call,
                withBuffer * 1e3);
  }
}

}  // namespace

// The file digest has to come first: the peak counters never fall, so the large buffers of the
// other benchmarks would be charged to GetMD5FromFile.
int main() {
  std::printf("CStringAndFilePro benchmark, ANSI code page %u\n", GetACP());
  BenchFileDigest();
  BenchCipher();
  BenchConversions();
  return allGoalsMet ? 0 : 1;
}
