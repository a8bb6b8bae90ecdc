#include "tests/installer/WindowsTools.h"

namespace installer_testing {

long RunAndWait(const std::wstring& commandLine) {
  std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(exitCode);
}

std::wstring EnvironmentValue(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
  value.resize(length < size ? length : 0);
  return value;
}

namespace {

std::wstring FolderOf(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/"));
  return folder;
}

constexpr REGSAM kView32 = KEY_WOW64_32KEY;

}  // namespace

std::wstring ProgramFolder() { return FolderOf(nullptr); }

std::wstring LoadedModuleFolder(const wchar_t* moduleName) {
  const HMODULE module = GetModuleHandleW(moduleName);
  return module == nullptr ? std::wstring() : FolderOf(module);
}

bool KeyExists(HKEY hive, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | kView32, &opened) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  return true;
}

std::wstring ReadString(HKEY hive, const std::wstring& key, const wchar_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | kView32, &opened) != ERROR_SUCCESS)
    return std::wstring();
  wchar_t value[1024] = {};
  DWORD bytes = sizeof(value) - sizeof(wchar_t);
  const LONG status = RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &bytes);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

void DeleteTree(HKEY hive, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_ALL_ACCESS | kView32, &opened) != ERROR_SUCCESS)
    return;
  RegDeleteTreeW(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExW(hive, key.c_str(), kView32, 0);
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace installer_testing
