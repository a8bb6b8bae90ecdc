#include "tools/doctor/LogChecks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

// How far back the last failure is looked for.
const size_t kFilesSearched = 31;
// Lines of the same writer shown before the failure: its preparation line.
const size_t kLinesBefore = 2;

std::string ReadText(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t length = end - start;
    if (length > 0 && bytes[start + length - 1] == '\r') --length;
    if (length > 0) lines.push_back(bytes.substr(start, length));
    start = end + 1;
  }
  return lines;
}

// Names of the form prefix + YYYYMMDD + ".log" in the folder, oldest first.
std::vector<std::wstring> DatedFiles(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\" + prefix + L"*.log").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        name.size() != prefix.size() + 12 ||
        _wcsicmp(name.c_str() + prefix.size() + 8, L".log") != 0)
      continue;
    if (std::all_of(name.begin() + static_cast<long>(prefix.size()),
                    name.begin() + static_cast<long>(prefix.size()) + 8,
                    [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
      names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[16];
  std::swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

// "2026-12-22 18:23:22.123 [1234:5678] text": the writer "[1234:5678]".
std::string WriterOf(const std::string& line) {
  const size_t open = line.find(" [");
  const size_t close = open == std::string::npos ? open : line.find("] ", open);
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open);
}

std::string TextOf(const std::string& line) {
  const size_t close = line.find("] ");
  return close == std::string::npos ? line : line.substr(close + 2);
}

// The folder exists (or is made, as the log writer would make it) and a
// file can be created in it.
bool ProbeWriting(const std::wstring& folder, std::string* problem) {
  if (!IsFolder(folder)) {
    if (IsFile(folder)) {
      *problem = "a file of that name is in the way";
      return false;
    }
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *problem = "it does not exist and cannot be made (" + ErrorText(GetLastError()) + ")";
      return false;
    }
  }
  const std::wstring probe =
      folder + L"\\doctor-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = "no file can be made in it (" + ErrorText(GetLastError()) + ")";
    return false;
  }
  DWORD written = 0;
  const bool wrote = WriteFile(file, "x", 1, &written, nullptr) && written == 1;
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!wrote) {
    *problem = "a file made in it cannot be written (" + ErrorText(error) + ")";
    return false;
  }
  return true;
}

void CheckToday(FindingList& findings, const std::wstring& folder) {
  const std::wstring name = Today() + L".log";
  const std::wstring path = folder + L"\\" + name;
  const int64_t size = FileSizeOf(path);
  if (size < 0) {
    findings.Ok("today", "no " + Utf8(name) +
                             " yet: a page's first successful InitDevice "
                             "today starts it");
    return;
  }
  const size_t lines = Lines(ReadText(path)).size();
  findings.Ok("today", Utf8(name) + ", " + std::to_string(size) + " bytes, " +
                           std::to_string(lines) + " lines");
}

void CheckLastFailure(FindingList& findings, const std::wstring& folder) {
  const std::vector<std::wstring> files = DatedFiles(folder, L"");
  const std::wstring today = Today() + L".log";
  size_t searched = 0;
  for (auto file = files.rbegin(); file != files.rend() && searched < kFilesSearched;
       ++file, ++searched) {
    const std::vector<std::string> lines = Lines(ReadText(folder + L"\\" + *file));
    for (size_t i = lines.size(); i-- > 0;) {
      if (!IsFailureLine(TextOf(lines[i]))) continue;
      // The same writer's lines before it say what the command was about.
      std::vector<std::string> before;
      const std::string writer = WriterOf(lines[i]);
      for (size_t k = i; k-- > 0 && before.size() < kLinesBefore;)
        if (WriterOf(lines[k]) == writer) before.insert(before.begin(), TextOf(lines[k]));
      std::string found = Utf8(*file) + ": " + lines[i];
      if (!before.empty()) {
        std::string after;
        for (const std::string& line : before) after += (after.empty() ? "" : " | ") + line;
        found += " (after: " + after + ")";
      }
      if (*file == today)
        findings.Warning("last failure", found,
                         "see docs/troubleshooting.md for the method's code and texts");
      else
        findings.Ok("last failure", "none today; before: " + found);
      return;
    }
  }
  findings.Ok("last failure", files.empty()
                                  ? "none: the log has no files yet"
                                  : "none in the newest " + std::to_string(searched) + " files");
}

void CheckBridgeLog(FindingList& findings, const std::wstring& folder) {
  const std::vector<std::wstring> files = DatedFiles(folder, L"bridge-");
  if (files.empty()) {
    findings.Ok("bridge log", "no bridge-YYYYMMDD.log: the bridge has not run for this user");
    return;
  }
  const std::vector<std::string> lines = Lines(ReadText(folder + L"\\" + files.back()));
  findings.Ok("bridge log",
              Utf8(files.back()) + (lines.empty() ? ", empty" : ", last line: " + lines.back()));
}

}  // namespace

bool IsFailureLine(const std::string& text) {
  // The log's texts are UTF-8; u8 keeps them so whatever the compiler's
  // own code page.
  static const char* const kMarkers[] = {u8"(Error",         u8"错误",     u8"失败",
                                         u8"出错",           u8"无效",     u8"被拒绝",
                                         u8"不在允许列表中", u8"不是窗口", u8"不通过"};
  for (const char* marker : kMarkers)
    if (text.find(marker) != std::string::npos) return true;
  return false;
}

bool CheckOperationLog(const std::wstring& folder, std::vector<Finding>& all) {
  FindingList findings(all, "log");
  std::string problem;
  const bool writable = ProbeWriting(folder, &problem);
  if (writable)
    findings.Ok("folder", Utf8(folder) + ", writable");
  else
    findings.Fault("folder",
                   Utf8(folder) + " cannot be written: " + problem +
                       "; the plug-in's lines are lost (pages still work)",
                   "give the user who runs the browser the right to write there, or remove "
                   "what is in the way");
  if (IsFolder(folder)) {
    CheckToday(findings, folder);
    CheckLastFailure(findings, folder);
    CheckBridgeLog(findings, folder);
  }
  return writable;
}

}  // namespace doctor
