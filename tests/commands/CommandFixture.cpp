#include "tests/commands/CommandFixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

std::wstring ReadEnvironment(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return std::wstring(value, length);
}

std::vector<std::wstring> SplitLines(const std::wstring& text, const std::wstring& separator) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return lines;
}

}  // namespace


void CommandTest::SetUp() {
  savedProfile_ = ReadEnvironment(L"USERPROFILE");
  SetEnvironmentVariableW(L"USERPROFILE", profile.path().c_str());
  QelSim_Reset();
  PluginTest::SetUp();
  if (HasFatalFailure()) return;
  instance = &NewInstance();
  ASSERT_EQ(instance->SetWindow(320, 240), NPERR_NO_ERROR);
  object = ScriptableObjectOf(*instance);
  ASSERT_NE(object, nullptr);
}

void CommandTest::TearDown() {
  PluginTest::TearDown();
  SetEnvironmentVariableW(L"USERPROFILE", savedProfile_.c_str());
}

PageResult CommandTest::Call(const std::string& method, const std::vector<NPVariant>& args) {
  host::OwnedVariant value(browser);
  PageResult result;
  result.succeeded = browser.ScriptCall(instance->npp(), object, method, args, &value);
  result.type = value.type();
  if (value.type() == NPVariantType_Int32) result.number = value.AsInt();
  if (value.type() == NPVariantType_String) result.text = value.AsString();
  return result;
}

PageResult CommandTest::CallWithTexts(const std::string& method,
                                      const std::vector<std::string>& texts) {
  std::vector<NPVariant> args;
  for (const std::string& text : texts) args.push_back(host::StringArg(text));
  return Call(method, args);
}

std::vector<std::wstring> CommandTest::LogLines() const {
  // One file a day: read them all, oldest first, in case a test runs over
  // midnight.
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((LogFolder() + L"\\*.log").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do files.push_back(entry.cFileName);
    while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  std::sort(files.begin(), files.end());
  std::vector<std::wstring> texts;
  for (const std::wstring& file : files) {
    for (const std::wstring& line :
         SplitLines(Utf8ToWide(testing_util::ReadBytes(LogFolder() + L"\\" + file)), L"\r\n")) {
      // "2026-12-22 18:23:22.123 [1234:5678] text"
      const size_t ids = line.find(L"] ");
      texts.push_back(ids == std::wstring::npos ? line : line.substr(ids + 2));
    }
  }
  return texts;
}

std::vector<std::wstring> CommandTest::Journal() {
  const int length = QelSim_ReadJournal(nullptr, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  QelSim_ReadJournal(&text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return SplitLines(text, L"\n");
}

std::vector<std::wstring> CommandTest::JournalOf(const std::wstring& operation) {
  std::vector<std::wstring> lines;
  for (const std::wstring& line : Journal())
    if (line.compare(0, operation.size() + 1, operation + L"(") == 0) lines.push_back(line);
  return lines;
}

std::wstring CommandTest::WindowHandleText() const {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08X",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance->Window())));
  return text;
}

void LoggedCommandTest::SetUp() {
  CommandTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Call("InitDevice").number, 0);
  QelSim_ClearJournal();
}

std::vector<std::wstring> LoggedCommandTest::NewLogLines(size_t from) const {
  const std::vector<std::wstring> lines = LogLines();
  if (from >= lines.size()) return {};
  return std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}
