// Several writers on one folder at once: threads of one process and
// separate processes. Every line must arrive once and whole.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log/Scribe.h"
#include "tests/scribe/ChildWriter.h"
#include "tests/scribe/LogReader.h"
#include "tests/util/TempFolder.h"

namespace scribe_test {

std::wstring ConcurrentLineText(int writer, int index) {
  wchar_t head[48];
  std::swprintf(head, 48, L"writer %d line %05d ", writer, index);
  // Multi-byte characters and an escape make the lines of unequal length.
  return head + std::wstring(L"\u65E5\u5FD7\t") + std::wstring(64, L'x') + L" end";
}

namespace {

// The line as the log has it: in UTF-8, the tab escaped.
std::string WrittenLineText(int writer, int index) {
  std::wstring text = ConcurrentLineText(writer, index);
  // The text holds exactly one tab, so the search can not miss.
  text.replace(text.find(L'\t'), 1, L"\\u0009");
  return Utf8(text);
}

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  // When the buffer is too small the call returns the size needed, which is not below 520. A
  // missing, empty or overlong variable thus gives the same empty string, and callers have one
  // case to check.
  return length > 0 && length < MAX_PATH * 2 ? value : std::wstring();
}

}  // namespace

// Exit code 2 means that the folder or the event could not be had, 3 that the path did not convert
// without loss, the start signal did not come or the log did not start. The test accepts only 0.
int RunChildWriter(int writer, int lineCount) {
  const std::wstring folder = Variable(kFolderVariable);
  const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, Variable(kStartEventVariable).c_str());
  if (folder.empty() || start == nullptr) return 2;
  bool lossless = false;
  CScribe scribe(testing_util::ToAnsi(folder, &lossless).c_str());
  // The order is kept by the short-circuit: the log is started only after the signal. The wait
  // ends after 60 seconds, so a child whose parent has gone does not stay for good.
  const bool started = lossless && WaitForSingleObject(start, 60000) == WAIT_OBJECT_0 &&
                       scribe.StartWriteLog();
  CloseHandle(start);
  if (!started) return 3;
  for (int i = 0; i < lineCount; ++i) scribe.WriteLog(ConcurrentLineText(writer, i).c_str());
  return 0;
}

namespace {

using testing_util::TempFolder;

// Checks that writer w wrote lines 0 to lineCounts[w]-1, each once, whole
// and in its order, and nothing else was written; threadOf[w], when given,
// is the thread, processOf[w] the process that writer w ran in.
::testing::AssertionResult EveryLineOnceAndWhole(const std::vector<LogRecord>& records,
                                                 const std::vector<int>& lineCounts,
                                                 const std::vector<DWORD>& processOf,
                                                 const std::vector<DWORD>& threadOf = {}) {
  std::vector<int> next(lineCounts.size(), 0);
  for (const LogRecord& record : records) {
    int writer = -1, index = -1;
    // Only the two numbers are read here, and %d takes 00007 as 7. A line torn or merged behind
    // them is caught by the comparison of the whole text below.
    if (std::sscanf(record.text.c_str(), "writer %d line %d", &writer, &index) != 2 ||
        writer < 0 || writer >= static_cast<int>(lineCounts.size())) {
      return ::testing::AssertionFailure() << "a line of no writer: " << record.text;
    }
    if (index != next[writer]) {
      return ::testing::AssertionFailure()
             << "writer " << writer << ": line " << index << " where " << next[writer]
             << " was due";
    }
    if (record.text != WrittenLineText(writer, index)) {
      return ::testing::AssertionFailure() << "a broken line: " << record.text;
    }
    if (record.processId != processOf[writer] ||
        (!threadOf.empty() && record.threadId != threadOf[writer])) {
      return ::testing::AssertionFailure() << "wrong ids on: " << record.text;
    }
    ++next[writer];
  }
  // Lines missing at a writer's end leave no gap for the loop above to notice, so the totals are
  // compared too.
  for (size_t writer = 0; writer < lineCounts.size(); ++writer) {
    if (next[writer] != lineCounts[writer]) {
      return ::testing::AssertionFailure() << "writer " << writer << ": " << next[writer]
                                           << " lines of " << lineCounts[writer];
    }
  }
  return ::testing::AssertionSuccess();
}

constexpr int kLinesPerThread = 3000;

TEST(ConcurrentWriters, TwoThreadsWithAWriterEachOnOneFolder) {
  TempFolder temp;
  const std::string folder = AnsiPath(temp.path());
  std::vector<DWORD> threadOf(2, 0);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < 2; ++writer) {
    threads.emplace_back([&, writer] {
      // Each thread writes only its own element, and the vector is read after both are joined, so
      // it needs no lock.
      threadOf[writer] = GetCurrentThreadId();
      // Each thread has a writer object of its own, so nothing held inside one object can keep the
      // two apart; they meet only at the folder.
      CScribe scribe(folder.c_str());
      scribe.StartWriteLog();
      for (int i = 0; i < kLinesPerThread; ++i) {
        scribe.WriteLog(ConcurrentLineText(writer, i).c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  const DWORD self = GetCurrentProcessId();
  EXPECT_TRUE(EveryLineOnceAndWhole(records, {kLinesPerThread, kLinesPerThread}, {self, self},
                                    threadOf));
}

TEST(ConcurrentWriters, TwoThreadsSharingOneWriter) {
  TempFolder temp;
  CScribe scribe(AnsiPath(temp.path()).c_str());
  // Started once, before the threads exist, which then share both the object and its started log.
  ASSERT_TRUE(scribe.StartWriteLog());
  std::vector<DWORD> threadOf(2, 0);
  std::vector<std::thread> threads;
  for (int writer = 0; writer < 2; ++writer) {
    threads.emplace_back([&, writer] {
      threadOf[writer] = GetCurrentThreadId();
      for (int i = 0; i < kLinesPerThread; ++i) {
        scribe.WriteLog(ConcurrentLineText(writer, i).c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  const DWORD self = GetCurrentProcessId();
  EXPECT_TRUE(EveryLineOnceAndWhole(records, {kLinesPerThread, kLinesPerThread},
                                    {self, self}, threadOf));
}

// Sets an environment variable for the processes started while it lives.
class VariableScope {
 public:
  // Only the pointer is kept, so the name must outlive the scope; the callers pass constants. The
  // destructor removes the variable and does not bring back an earlier value.
  VariableScope(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~VariableScope() { SetEnvironmentVariableW(name_, nullptr); }
  VariableScope(const VariableScope&) = delete;
  VariableScope& operator=(const VariableScope&) = delete;

 private:
  const wchar_t* name_;
};

class ChildProcess {
 public:
  ChildProcess(int writer, int lineCount) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The path is quoted because it may hold spaces. Writer 1 with 2000 lines gets the arguments
    // --scribe-child-writer 1 2000.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" ";
    const std::string argument = kChildWriterArgument;
    commandLine += std::wstring(argument.begin(), argument.end()) + L" " +
                   std::to_wstring(writer) + L" " + std::to_wstring(lineCount);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // No environment is given, so the child gets a copy of this process's own, with the variables
    // set at that moment. Handles are not inherited; the child opens the event by its name.
    if (CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process_)) {
      CloseHandle(process_.hThread);
    } else {
      // Leaves a null handle, which the test checks for and the destructor takes as nothing to
      // close.
      process_ = PROCESS_INFORMATION{};
    }
  }
  ~ChildProcess() {
    if (process_.hProcess == nullptr) return;
    // A test that returns early must not leave a child writing into a folder that is about to go.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  HANDLE handle() const { return process_.hProcess; }
  DWORD id() const { return process_.dwProcessId; }
  DWORD ExitCode() const {
    // Stays 1 if the call fails, so that a failure is not taken for success.
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_ = {};
};

// This process writes as writer 0 until both children, writers 1 and 2, are
// done, so that all three write at the same time.
TEST(ConcurrentWriters, TwoProcessesAndThisOneOnOneFolder) {
  constexpr int kChildLines = 2000;
  // Bounds the log when the children are slow or hang; the loop below normally stops earlier, when
  // both have ended.
  constexpr int kMostOwnLines = 20000;
  TempFolder temp;
  const std::wstring eventName =
      L"Local\\ScribeTest.Start." + std::to_wstring(GetCurrentProcessId());
  // Manual reset, so that one SetEvent lets both children go. The event must exist before they
  // start, since they only open it, and the process id in its name keeps test runs side by side
  // apart.
  const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(nullptr, start);
  const VariableScope folderVariable(kFolderVariable, temp.path());
  const VariableScope eventVariable(kStartEventVariable, eventName);
  const ChildProcess first(1, kChildLines);
  const ChildProcess second(2, kChildLines);
  ASSERT_NE(nullptr, first.handle());
  ASSERT_NE(nullptr, second.handle());

  CScribe scribe(AnsiPath(temp.path()).c_str());
  ASSERT_TRUE(scribe.StartWriteLog());
  SetEvent(start);
  const HANDLE children[] = {first.handle(), second.handle()};
  int ownLines = 0;
  // A timeout of 0 makes this a poll, and TRUE means that it succeeds only when both children have
  // ended. ownLines is raised with each line, so it is at once the next index and the final count.
  while (ownLines < kMostOwnLines && WaitForMultipleObjects(2, children, TRUE, 0) == WAIT_TIMEOUT) {
    scribe.WriteLog(ConcurrentLineText(0, ownLines++).c_str());
  }
  // Only a hung child takes this long; it fails the test instead of the run.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, children, TRUE, 120000));
  CloseHandle(start);
  ASSERT_EQ(0u, first.ExitCode());
  ASSERT_EQ(0u, second.ExitCode());

  std::vector<LogRecord> records;
  ASSERT_TRUE(ReadLog(temp.path(), &records));
  // The place in each list is the writer's number: 0 is this process, 1 and 2 the children. Thread
  // ids are left out, since the children do not report theirs.
  EXPECT_TRUE(EveryLineOnceAndWhole(records, {ownLines, kChildLines, kChildLines},
                                    {GetCurrentProcessId(), first.id(), second.id()}));
}

}  // namespace
}  // namespace scribe_test
