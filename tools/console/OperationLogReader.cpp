#include "tools/console/OperationLogReader.h"

#include <windows.h>

#include <algorithm>

#include "host/ProgramPlace.h"

namespace console {
namespace {

// The bytes of a file from `offset` to its end ("" when it cannot be read).
// The plug-in may be appending meanwhile: sharing lets it.
std::string ReadFrom(const std::wstring& path, uint64_t offset) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(offset);
  std::string bytes;
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
      bytes.append(buffer, read);
  }
  CloseHandle(file);
  return bytes;
}

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Whole lines only: a line still being written has no line break yet.
void AppendLines(const std::string& bytes, std::vector<std::string>* lines) {
  size_t start = 0;
  while (true) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string::npos) break;
    size_t length = end - start;
    if (length > 0 && bytes[end - 1] == '\r') --length;
    lines->push_back(bytes.substr(start, length));
    start = end + 1;
  }
}

// The files of the log are named by the date: eight digits and ".log".
bool IsLogFileName(const std::wstring& name) {
  if (name.size() != 12 || _wcsicmp(name.c_str() + 8, L".log") != 0) return false;
  return std::all_of(name.begin(), name.begin() + 8,
                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

}  // namespace

std::wstring DefaultLogFolder() {
  std::wstring parent = host::EnvironmentValue(L"USERPROFILE");
  if (parent.empty()) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    parent.assign(temp, length <= MAX_PATH ? length : 0);
  }
  while (!parent.empty() && (parent.back() == L'\\' || parent.back() == L'/')) parent.pop_back();
  return parent + L"\\npVistrelLog";
}

std::vector<std::wstring> OperationLogReader::LogFiles() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder_ + L"\\*.log").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsLogFileName(entry.cFileName))
      names.push_back(entry.cFileName);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());  // by date
  return names;
}

std::vector<std::string> OperationLogReader::NewestLines(size_t count) const {
  const std::vector<std::wstring> files = LogFiles();
  std::vector<std::string> newest;  // newest first while collecting
  for (auto file = files.rbegin(); file != files.rend() && newest.size() < count; ++file) {
    std::vector<std::string> lines;
    AppendLines(ReadFrom(folder_ + L"\\" + *file, 0), &lines);
    for (auto line = lines.rbegin(); line != lines.rend() && newest.size() < count; ++line)
      newest.push_back(*line);
  }
  return std::vector<std::string>(newest.rbegin(), newest.rend());
}

void OperationLogReader::MarkEnd() {
  marks_.clear();
  for (const std::wstring& file : LogFiles()) marks_[file] = FileSize(folder_ + L"\\" + file);
}

std::vector<std::string> OperationLogReader::LinesSinceMark() const {
  std::vector<std::string> lines;
  for (const std::wstring& file : LogFiles()) {
    const std::wstring path = folder_ + L"\\" + file;
    const auto mark = marks_.find(file);
    uint64_t from = mark == marks_.end() ? 0 : mark->second;
    if (from > FileSize(path)) from = 0;  // deleted and begun anew since
    AppendLines(ReadFrom(path, from), &lines);
  }
  return lines;
}

}  // namespace console
