#include "tools/doctor/RegistryPlaces.h"

#include <algorithm>

namespace doctor {
namespace {

bool IsWindows64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

std::vector<RegistryPlace> RegistryPlacesOfThisSystem() {
  if (!IsWindows64())
    return {{HKEY_CURRENT_USER, L"Software", 0, "HKCU\\Software", true},
            {HKEY_LOCAL_MACHINE, L"Software", 0, "HKLM\\Software", true}};
  return {{HKEY_CURRENT_USER, L"Software", KEY_WOW64_32KEY, "HKCU\\Software", true},
          {HKEY_LOCAL_MACHINE, L"Software", KEY_WOW64_32KEY, "HKLM\\Software\\WOW6432Node", true},
          {HKEY_LOCAL_MACHINE, L"Software", KEY_WOW64_64KEY, "HKLM\\Software (the 64-bit view)",
           false}};
}

ReadKey::ReadKey(const RegistryPlace& place, const std::wstring& belowSoftware)
    : ReadKey(place.hive, place.software + L"\\" + belowSoftware, place.view) {}

ReadKey::ReadKey(HKEY parent, const std::wstring& name, REGSAM view) : view_(view) {
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | view, &key_) != ERROR_SUCCESS)
    key_ = nullptr;
}

ReadKey::~ReadKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

std::wstring ReadKey::String(const wchar_t* name) const {
  if (key_ == nullptr) return std::wstring();
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG status =
        RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (status == ERROR_SUCCESS) return std::wstring(buffer.data());
    if (status != ERROR_MORE_DATA || buffer.size() > 65536) return std::wstring();
    buffer.resize(std::max<size_t>(buffer.size() * 2, bytes / sizeof(wchar_t) + 1));
  }
}

std::vector<std::wstring> ReadKey::SubkeyNames() const {
  std::vector<std::wstring> names;
  if (key_ == nullptr) return names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];  // the longest key name, and its terminator
    DWORD length = 256;
    const LONG status =
        RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) names.emplace_back(name, length);
    if (index > 100000) break;
  }
  return names;
}

}  // namespace doctor
