// Win32 helpers of the installer tests: processes, registry values, modules
// and environment variables.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace installer_testing {

// Runs a command line (as given: NSIS wants /D= and _?= last and unquoted)
// and waits for the process to end. Its exit code, or -1 when it did not start.
long RunAndWait(const std::wstring& commandLine);

// "" when the variable is not set.
std::wstring EnvironmentValue(const wchar_t* name);

// The folder of this test program, without a trailing separator.
std::wstring ProgramFolder();

// The folder of a loaded module, by name; "" when it is not loaded.
std::wstring LoadedModuleFolder(const wchar_t* moduleName);

// The registry in the 32-bit view, as the installer writes it.
bool KeyExists(HKEY hive, const std::wstring& key);
// A string value; "" when the key or the value is missing.
std::wstring ReadString(HKEY hive, const std::wstring& key, const wchar_t* name);
void DeleteTree(HKEY hive, const std::wstring& key);
// The strings of a REG_MULTI_SZ (empty when missing or of another type).
std::vector<std::wstring> ReadMultiString(HKEY hive, const std::wstring& key, const wchar_t* name);
// A REG_DWORD; ~0 when missing or of another type.
DWORD ReadDword(HKEY hive, const std::wstring& key, const wchar_t* name);
void WriteDword(HKEY hive, const std::wstring& key, const wchar_t* name, DWORD value);
bool ValueExists(HKEY hive, const std::wstring& key, const wchar_t* name);
bool WriteString(HKEY hive, const std::wstring& key, const wchar_t* name, const std::wstring& value);

// Names of the files and folders in a folder ("." and ".." left out).
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

bool SameText(const std::wstring& a, const std::wstring& b);  // case ignored

}  // namespace installer_testing
