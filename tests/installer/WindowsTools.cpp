/*
 * Wraps the process, environment, module and registry calls of the installer tests so that a
 * failure comes back as a plain value: -1, false, an empty string or list, or ~0u. The registry
 * helpers open a key, do one thing and close it, and they share kView32, so what one writes
 * another finds. Callers cannot tell a missing key from a missing value, or an empty string from
 * an absent one; ValueExists is there for that last case.
 */
#include "tests/installer/WindowsTools.h"

#include <cwchar>

namespace installer_testing {

// The program's name is taken from the command line, so a path with blanks must come in quotes.
// The wait has no time limit: a program that shows a dialog holds up the test. -1 means that it
// could not be started.
long RunAndWait(const std::wstring& commandLine) {
  // CreateProcessW may write into the command line, so it gets a copy of its own with a
  // terminator.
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
  // Asked without a buffer, the call counts the terminator; the second call does not. For "abc"
  // size is 4 and length 3, and the resize drops the spare character. A length of size or more
  // means the value grew in between, and the result is empty.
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
  // A path that was cut off fills the whole buffer, so a length of MAX_PATH is refused rather than
  // used as a wrong folder.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/"));
  return folder;
}

// The 32-bit view of the registry, whatever the test program's own bitness. On 64-bit Windows a
// key under HKLM\Software opened without it could be a different key.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;

}  // namespace

std::wstring ProgramFolder() { return FolderOf(nullptr); }

// Asks for a module that is already loaded and neither loads it nor keeps it loaded; "" when it is
// not in the process.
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
  // Holds back one character, so the text stays terminated. A longer value fails the read and
  // gives "".
  DWORD bytes = sizeof(value) - sizeof(wchar_t);
  const LONG status = RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &bytes);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

std::vector<std::wstring> ReadMultiString(HKEY hive, const std::wstring& key, const wchar_t* name) {
  std::vector<std::wstring> strings;
  wchar_t value[4096] = {};
  // Holds back two characters for the empty string that ends the list.
  DWORD bytes = sizeof(value) - 2 * sizeof(wchar_t);
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | kView32, &opened) != ERROR_SUCCESS)
    return strings;
  const LONG status =
      RegGetValueW(opened, nullptr, name, RRF_RT_REG_MULTI_SZ, nullptr, value, &bytes);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return strings;
  // Steps from text to text over each terminator: for "a", "b" it stands at 0, 2 and then 4, where
  // the empty string stops it.
  for (const wchar_t* s = value; *s != 0; s += wcslen(s) + 1) strings.emplace_back(s);
  return strings;
}

// ~0u stands for a value that is missing or of another type, so a stored 0xFFFFFFFF looks the
// same.
DWORD ReadDword(HKEY hive, const std::wstring& key, const wchar_t* name) {
  DWORD value = 0;
  DWORD bytes = sizeof value;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | kView32, &opened) != ERROR_SUCCESS)
    return ~0u;
  const LONG status = RegGetValueW(opened, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS ? value : ~0u;
}

void WriteDword(HKEY hive, const std::wstring& key, const wchar_t* name, DWORD value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView32, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(opened);
}

void DeleteTree(HKEY hive, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_ALL_ACCESS | kView32, &opened) != ERROR_SUCCESS)
    return;
  // With no subkey named, this empties the key but leaves the key itself, which RegDeleteKeyExW
  // then removes. That call needs the view again, as it opens the key by name from the hive.
  RegDeleteTreeW(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExW(hive, key.c_str(), kView32, 0);
}

bool ValueExists(HKEY hive, const std::wstring& key, const wchar_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ | kView32, &opened) != ERROR_SUCCESS)
    return false;
  // Takes a value of any type and asks for no data, so its length does not matter.
  const LONG status = RegGetValueW(opened, nullptr, name, RRF_RT_ANY, nullptr, nullptr, nullptr);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

// Creates the key and any missing parents. The size is in bytes and includes the terminator: "rts"
// is stored as 8.
bool WriteString(HKEY hive, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView32, nullptr, &opened,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const LONG status =
      RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

// Lists files and subfolders by name without their path, and does not go into subfolders; empty
// when the folder cannot be read.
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

// Compares without regard to case, as Windows does with paths, and independently of the user's
// locale.
bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace installer_testing
