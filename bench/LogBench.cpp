// Benchmark of Scribe.dll's CScribe, the operation log's writer: lines a
// second from one writer and from 4 processes of 4 writer threads each, and
// the cost of a line in a large log file. Every figure is a ratio against a
// baseline measured in this run, so the machine's speed cancels out: the
// baseline appends the same lines, as the log file holds them, with one
// WriteFile each to a handle that stays open.
//
// The program is also the child writer of the multi-process figure (run
// again with kChildArgument).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchTiming.h"
#include "log/Scribe.h"
#include "tests/util/TempFolder.h"

namespace {

using bench::allGoalsMet;
using bench::Now;

// StartChild passes this with a child number and a line count, and main turns into a child writer
// when it finds it as the first of exactly three arguments.
constexpr char kChildArgument[] = "--child-writer";
// BenchProcesses sets both variables in its own environment before it starts the children, which
// inherit them.
constexpr wchar_t kFolderVariable[] = L"BENCH_LOG_FOLDER";
constexpr wchar_t kEventsVariable[] = L"BENCH_LOG_EVENTS";
constexpr int kProcesses = 4;
constexpr int kThreadsPerProcess = 4;
constexpr int kLinesPerThread = 2000;

// A command's line as the plug-in hands it over.
const wchar_t kCommandLine[] =
    L"CaptureImage\uFF1A\u51C6\u5907\u5BF9\u8BBE\u5907 0\u83B7\u53D6\u56FE\u7247\u5230 "
    L"C:\\counter\\scans\\page-0001.jpg";

// A miss sticks: once one goal has failed, later ones that pass cannot bring the exit code back to
// 0.
void Check(bool met) { allGoalsMet = allGoalsMet && met; }

std::string Utf8(const std::wstring& text) {
  // The length -1 makes the count include the terminating null, which is converted too and then
  // dropped by pop_back.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

std::string AnsiPath(const std::wstring& path) { return testing_util::ToAnsi(path); }

// The local date as the log's file name, so 5 March 2024 gives 20240305.log. BenchLargeFile fills
// files of this name before its writers start.
std::wstring TodaysFileName() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t name[16];
  swprintf(name, 16, L"%04u%02u%02u.log", now.wYear, now.wMonth, now.wDay);
  return name;
}

// Every *.log file of the folder, in name order, one after the other.
std::string LogBytes(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*.log").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    // FindFirstFileW has already filled entry with the first match, so the name is stored before
    // the next one is asked for.
    do names.push_back(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  // The search promises no order. Names made of year, month and day sort by date, so a run that
  // passes midnight still reads back in the order written.
  std::sort(names.begin(), names.end());
  std::string bytes;
  for (const std::wstring& name : names) bytes += testing_util::ReadBytes(folder + L"\\" + name);
  return bytes;
}

// The lines of a log, each with its CR LF.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    // Bytes after the last CR LF become a piece of their own rather than being dropped: "a\r\nb"
    // gives "a\r\n" and "b". CheckLines then reports such a tail as a broken line.
    size_t end = bytes.find("\r\n", at);
    end = end == std::string::npos ? bytes.size() : end + 2;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return lines;
}

HANDLE OpenForAppending(const std::wstring& path) {
  // With append access alone, each write lands at the file's current end, whatever other handles
  // have added. OPEN_ALWAYS keeps what an existing file holds, which GrowFile relies on.
  return CreateFileW(path.c_str(), FILE_APPEND_DATA,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The baseline: the lines appended with one WriteFile each to a handle
// opened once, as the log writer opens its file; best of three runs.
double TimeWriteFile(const std::vector<std::string>& lines, const std::wstring& path) {
  const HANDLE file = OpenForAppending(path);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open the baseline's file\n");
    Check(false);
    // Against a goal of "at least", a ratio made from this huge time would pass, so it is the
    // Check above that records the failure.
    return 1e30;
  }
  // The file is opened outside the timed part, and the runs all append to it, so later runs write
  // behind the earlier ones' lines.
  const double seconds = bench::BestSeconds(3, [&] {
    for (const std::string& line : lines) {
      DWORD written = 0;
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  });
  CloseHandle(file);
  return seconds;
}

void ReportAtLeast(const char* what, double ratio, double goal, const char* detail) {
  const bool met = ratio >= goal;
  Check(met);
  std::printf("%-52s x%6.3f (goal >= %.2f) %s  [%s]\n", what, ratio, goal, met ? "ok" : "MISSED",
              detail);
}

void ReportAtMost(const char* what, double ratio, double goal, const char* detail) {
  const bool met = ratio <= goal;
  Check(met);
  std::printf("%-52s x%6.3f (goal <= %.2f) %s  [%s]\n", what, ratio, goal, met ? "ok" : "MISSED",
              detail);
}

// --- one writer ------------------------------------------------------------

void BenchOneWriter() {
  constexpr int kLines = 5000;
  testing_util::TempFolder temp;
  const std::wstring folder = temp / L"log";
  CScribe scribe(AnsiPath(folder).c_str());
  scribe.StartWriteLog();
  scribe.WriteLog(kCommandLine);  // the folder and the file are there
  // The first line was written before the clock starts, so creating the folder and the file does
  // not count in any run.
  const double seconds = bench::BestSeconds(3, [&] {
    for (int i = 0; i < kLines; ++i) scribe.WriteLog(kCommandLine);
  });
  std::vector<std::string> lines = SplitLines(LogBytes(folder));
  // The log holds the lines of every run plus the first one. The baseline must write as many as a
  // single run, so the rest is cut off; the minimum keeps resize from padding a short log with
  // empty lines.
  lines.resize(std::min<size_t>(lines.size(), kLines));
  if (lines.size() != static_cast<size_t>(kLines)) {
    std::printf("the log holds %u lines where at least %d were due\n",
                static_cast<unsigned>(lines.size()), kLines);
    Check(false);
  }
  const double baseline = TimeWriteFile(lines, temp / L"baseline.log");
  char detail[128];
  std::snprintf(detail, sizeof detail, "%.0f lines/s, WriteFile %.0f lines/s", kLines / seconds,
                kLines / baseline);
  // Both times are for the same number of lines, so baseline / seconds is the ratio of the two
  // speeds. At 0.15 the log may take up to about 6.7 times as long as plain WriteFile.
  ReportAtLeast("log lines a second, against WriteFile", baseline / seconds, 0.15, detail);
}

// --- a large log file --------------------------------------------------------

bool GrowFile(const std::wstring& path, size_t bytes) {
  const HANDLE file = OpenForAppending(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  std::string filler;
  for (int i = 0; i < 4096; ++i) filler += std::string(254, 'f') + "\r\n";  // 1 MiB
  bool ok = true;
  // have moves on by a whole filler even after a shorter last chunk, which ends the loop. For
  // 100,000,000 bytes that is 95 full chunks and one of 385,280; for 1,000,000 it is a single cut
  // chunk, so the file may end in the middle of a line.
  for (size_t have = static_cast<size_t>(size.QuadPart); ok && have < bytes; have += filler.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(filler.size(), bytes - have));
    ok = WriteFile(file, filler.data(), chunk, &written, nullptr) && written == chunk;
  }
  CloseHandle(file);
  return ok;
}

void BenchLargeFile() {
  constexpr int kLines = 3000;
  testing_util::TempFolder temp;
  const std::wstring smallFolder = temp / L"small";
  const std::wstring largeFolder = temp / L"large";
  CreateDirectoryW(smallFolder.c_str(), nullptr);
  CreateDirectoryW(largeFolder.c_str(), nullptr);
  // The files must be in place before the writers start, so that their lines go behind the filler.
  if (!GrowFile(smallFolder + L"\\" + TodaysFileName(), 1000000) ||
      !GrowFile(largeFolder + L"\\" + TodaysFileName(), 100000000)) {
    std::printf("cannot make the log files of the large-file figure\n");
    Check(false);
    return;
  }
  CScribe small(AnsiPath(smallFolder).c_str());
  CScribe large(AnsiPath(largeFolder).c_str());
  small.StartWriteLog();
  large.StartWriteLog();
  // Alternating runs, so that both see the machine alike.
  double bestSmall = 1e30, bestLarge = 1e30;
  for (int run = 0; run < 5; ++run) {
    // Each writer keeps its own best time over the five rounds, so a disturbance in one round does
    // not decide the ratio.
    for (CScribe* scribe : {&small, &large}) {
      const double start = Now();
      for (int i = 0; i < kLines; ++i) scribe->WriteLog(kCommandLine);
      double& best = scribe == &small ? bestSmall : bestLarge;
      best = std::min(best, Now() - start);
    }
  }
  char detail[128];
  std::snprintf(detail, sizeof detail, "%.1f us a line at 1 MB, %.1f us at 100 MB",
                bestSmall / kLines * 1e6, bestLarge / kLines * 1e6);
  ReportAtMost("per-line cost, 100 MB log against 1 MB log", bestLarge / bestSmall, 1.1, detail);
}

// --- 4 processes of 4 threads ------------------------------------------------

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  // The call returns 0 for a missing variable and the size it needs when the buffer is too short.
  // Both give an empty string, which RunChild refuses for the folder.
  return length > 0 && length < MAX_PATH * 2 ? value : std::wstring();
}

std::wstring WriterText(int process, int thread, int index) {
  wchar_t head[64];
  swprintf(head, 64, L"writer %d.%d line %06d ", process, thread, index);
  return head + std::wstring(kCommandLine);
}

// The names of the events that the parent and its children share: "ready"
// (a semaphore each writer thread releases once), "start" (set by the
// parent) and "done" (a semaphore each thread releases after its last line).
struct EventNames {
  std::wstring ready, start, done;
};

EventNames NamesFrom(const std::wstring& base) {
  return {base + L".ready", base + L".start", base + L".done"};
}

// A child: kThreadsPerProcess threads, each with a writer of its own (as
// plug-in instances each have theirs), all on the folder of the parent.
int RunChild(int process, int lines) {
  const std::wstring folder = Variable(kFolderVariable);
  const EventNames names = NamesFrom(Variable(kEventsVariable));
  // The children only open these objects; the parent has to create them before it starts a child.
  // If one cannot be opened, exit code 2 makes the parent fail the figure.
  const HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, names.ready.c_str());
  const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, names.start.c_str());
  const HANDLE done = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, names.done.c_str());
  if (folder.empty() || ready == nullptr || start == nullptr || done == nullptr) return 2;
  const std::string ansiFolder = AnsiPath(folder);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreadsPerProcess; ++t) {
    threads.emplace_back([&, t] {
      // The texts are made before the thread reports ready, so that formatting them stays out of
      // the measured time.
      std::vector<std::wstring> texts;
      for (int i = 0; i < lines; ++i) texts.push_back(WriterText(process, t, i));
      // The writer is created and used on the same thread, and CheckLines holds it to that: all
      // lines of one writer must carry one thread id.
      CScribe scribe(ansiFolder.c_str());
      scribe.StartWriteLog();
      ReleaseSemaphore(ready, 1, nullptr);
      WaitForSingleObject(start, 120000);
      for (const std::wstring& text : texts) scribe.WriteLog(text.c_str());
      ReleaseSemaphore(done, 1, nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return 0;
}

struct Child {
  PROCESS_INFORMATION process = {};
  // Tells BenchProcesses whether there is a process handle to wait for and close.
  bool started = false;
};

bool StartChild(int index, Child* child) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::string argument = kChildArgument;
  // The program's path is quoted because it may contain spaces. CreateProcessW may write into the
  // command line, so it gets a string of its own that can be changed.
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " +
                             std::wstring(argument.begin(), argument.end()) + L" " +
                             std::to_wstring(index) + L" " + std::to_wstring(kLinesPerThread);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  child->started = CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &child->process) != FALSE;
  // Only the process handle is needed later, for the wait and the exit code; BenchProcesses closes
  // it.
  if (child->started) CloseHandle(child->process.hThread);
  return child->started;
}

// The limit holds for each single wait, not for the sum: 16 waits of 60 seconds may take up to 16
// minutes.
bool WaitCount(HANDLE semaphore, int count, DWORD milliseconds) {
  for (int i = 0; i < count; ++i)
    if (WaitForSingleObject(semaphore, milliseconds) != WAIT_OBJECT_0) return false;
  return true;
}

// Why the log is not exactly every writer's lines, each once, whole and in
// its writer's order with its process's id; empty when it is.
std::string CheckLines(const std::vector<std::string>& lines, const std::vector<DWORD>& processIds) {
  // The index due next for each writer; a writer not seen yet starts at 0 through the map's
  // default value.
  std::map<std::pair<int, int>, int> next;
  std::map<std::pair<int, int>, std::string> threadOf;
  for (const std::string& line : lines) {
    // "YYYY-MM-DD HH:MM:SS.mmm [pid:tid] text" CR LF
    if (line.size() < 30 || line.compare(line.size() - 2, 2, "\r\n") != 0 ||
        line.compare(23, 2, " [") != 0)
      return "a broken line: " + line;
    // The time stamp takes places 0 to 22 and " [" places 23 and 24, so the process id begins at
    // 25. Searching from there passes over the colons in the time.
    const size_t colon = line.find(':', 25);
    const size_t close = line.find("] ", 25);
    if (colon == std::string::npos || close == std::string::npos || colon > close)
      return "a line without ids: " + line;
    // The 4 taken off are the two characters of "] " and the two of CR LF.
    const std::string text = line.substr(close + 2, line.size() - close - 4);
    int process = -1, thread = -1, index = -1;
    if (std::sscanf(text.c_str(), "writer %d.%d line %d", &process, &thread, &index) != 3 ||
        process < 0 || process >= kProcesses || thread < 0 || thread >= kThreadsPerProcess)
      return "a line of no writer: " + line;
    const std::pair<int, int> writer(process, thread);
    if (index != next[writer]) return "a line out of its writer's order, or lost: " + line;
    // sscanf has read only the start of the text. Comparing all of it finds lines that were cut or
    // mixed with another writer's further on.
    if (text != Utf8(WriterText(process, thread, index))) return "a broken line: " + line;
    // strtoul stops at the colon after the id. The index is the child's number, which fits because
    // the caller gets here only when every child has started and added its id in order.
    if (std::strtoul(line.c_str() + 25, nullptr, 10) != processIds[process])
      return "a line with another process's id: " + line;
    const std::string tid = line.substr(colon + 1, close - colon - 1);
    if (threadOf.count(writer) != 0 && threadOf[writer] != tid)
      return "a writer's lines with two thread ids: " + line;
    threadOf[writer] = tid;
    ++next[writer];
  }
  // Lines missing at a writer's end leave no gap in the order, so only this count shows them, as
  // it does a writer with no lines at all.
  for (int p = 0; p < kProcesses; ++p)
    for (int t = 0; t < kThreadsPerProcess; ++t)
      if (next[{p, t}] != kLinesPerThread)
        return "writer " + std::to_string(p) + "." + std::to_string(t) + " has " +
               std::to_string(next[{p, t}]) + " lines";
  return std::string();
}

void BenchProcesses() {
  constexpr int kWriters = kProcesses * kThreadsPerProcess;
  testing_util::TempFolder temp;
  const std::wstring folder = temp / L"log";
  // The parent's process id in the names keeps benchmarks that run at the same time from sharing
  // events.
  const std::wstring base = L"Local\\BenchLog." + std::to_wstring(GetCurrentProcessId());
  const EventNames names = NamesFrom(base);
  const HANDLE ready = CreateSemaphoreW(nullptr, 0, kWriters, names.ready.c_str());
  // A manual-reset event, so the one SetEvent releases all 16 threads, including those that reach
  // their wait later.
  const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, names.start.c_str());
  const HANDLE done = CreateSemaphoreW(nullptr, 0, kWriters, names.done.c_str());
  SetEnvironmentVariableW(kFolderVariable, folder.c_str());
  SetEnvironmentVariableW(kEventsVariable, base.c_str());
  Child children[kProcesses];
  bool started = ready != nullptr && start != nullptr && done != nullptr;
  for (int p = 0; p < kProcesses && started; ++p) started = StartChild(p, &children[p]);
  double seconds = 0;
  // The clock starts only when every thread has its texts and its started writer, so the start of
  // the processes is not measured.
  if (started && WaitCount(ready, kWriters, 60000)) {
    const double begin = Now();
    SetEvent(start);
    started = WaitCount(done, kWriters, 300000);
    seconds = Now() - begin;
  } else {
    started = false;
  }
  std::vector<DWORD> processIds;
  for (Child& child : children) {
    if (!child.started) continue;
    // This loop also runs after a failure, so that no child outlives the figure: one still waiting
    // for the start event is ended when the 60 seconds are over.
    if (WaitForSingleObject(child.process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(child.process.hProcess, 1);
      started = false;
    }
    // Starts as a failure, so that a code that cannot be read does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(child.process.hProcess, &code);
    started = started && code == 0;
    processIds.push_back(child.process.dwProcessId);
    CloseHandle(child.process.hProcess);
  }
  for (HANDLE handle : {ready, start, done})
    if (handle != nullptr) CloseHandle(handle);
  if (!started) {
    std::printf("the writer processes did not run\n");
    Check(false);
    return;
  }

  const std::vector<std::string> lines = SplitLines(LogBytes(folder));
  const std::string fault = CheckLines(lines, processIds);
  Check(fault.empty());
  std::printf("%-52s %s\n", "4 processes x 4 threads: every line once and whole",
              fault.empty() ? "ok" : ("FAILED: " + fault).c_str());
  // One thread writes all 32,000 lines here, so the ratio sets the 16 writers' total time against
  // a single uncontended handle.
  const double baseline = TimeWriteFile(lines, temp / L"baseline.log");
  const double total = static_cast<double>(kWriters) * kLinesPerThread;
  char detail[128];
  std::snprintf(detail, sizeof detail, "%.0f lines/s in all, WriteFile %.0f lines/s",
                total / seconds, total / baseline);
  ReportAtLeast("  their lines a second, against WriteFile", baseline / seconds, 0.15, detail);
}

}  // namespace

int main(int argc, char** argv) {
  // A child must leave here, before any benchmark, or it would start children of its own.
  if (argc == 4 && std::strcmp(argv[1], kChildArgument) == 0)
    return RunChild(std::atoi(argv[2]), std::atoi(argv[3]));
  std::printf("Operation log benchmark, ANSI code page %u\n", GetACP());
  BenchOneWriter();
  BenchProcesses();
  BenchLargeFile();
  return allGoalsMet ? 0 : 1;
}
