// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process turned, while the
// object lives, into two empty keys of its own, so that a test can write
// policy keys without touching the prefix's registry, which test programs
// running at the same time share. (While it lives, system settings under
// HKLM, such as the COM classes that image codecs need, are not there.)
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_util {

class ScratchRegistry {
 public:
  ScratchRegistry() {
    base_ = L"Software\\npVistrelTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++Count());
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\machine").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &machine_, nullptr);
    RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\user").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &user_, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_);
    RegOverridePredefKey(HKEY_CURRENT_USER, user_);
  }
  ~ScratchRegistry() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(machine_);
    RegCloseKey(user_);
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  // root: HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER (the scratch ones).
  static void CreateKey(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key,
                    nullptr);
    if (key != nullptr) RegCloseKey(key);
  }
  static void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    Set(root, path, name, REG_DWORD, &value, sizeof value);
  }
  static void SetString(HKEY root, const wchar_t* path, const wchar_t* name,
                        const std::wstring& value) {
    Set(root, path, name, REG_SZ, value.c_str(),
        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  static void SetMultiString(HKEY root, const wchar_t* path, const wchar_t* name,
                             const std::vector<std::wstring>& values) {
    std::wstring data;
    for (const std::wstring& v : values) data += v + L'\0';
    data += L'\0';
    Set(root, path, name, REG_MULTI_SZ, data.c_str(),
        static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  static void Set(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type,
                  const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }

  std::wstring base_;
  HKEY machine_ = nullptr;
  HKEY user_ = nullptr;
};

}  // namespace testing_util
