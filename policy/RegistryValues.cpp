#include "policy/RegistryValues.h"

namespace policy {

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

KeyOpen RegistryKey::Open(HKEY root, const wchar_t* path) {
  const LONG result = RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WOW64_32KEY, &key_);
  if (result == ERROR_SUCCESS) return KeyOpen::kOpened;
  key_ = nullptr;
  return result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND ? KeyOpen::kAbsent
                                                                           : KeyOpen::kUnreadable;
}

ValueRead RegistryKey::MultiString(const wchar_t* name, std::vector<std::wstring>* strings) const {
  DWORD type = 0;
  DWORD bytes = 0;
  if (key_ == nullptr ||
      RegQueryValueExW(key_, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
    return ValueRead::kAbsent;
  if (type != REG_MULTI_SZ) return ValueRead::kWrongType;
  // Two terminators more than asked for, in case the value lacks its own.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  DWORD size = bytes;
  if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return ValueRead::kWrongType;
  const size_t count = size / sizeof(wchar_t);
  size_t start = 0;
  for (size_t i = 0; i <= count; ++i) {
    if (data[i] != L'\0') continue;
    if (i > start) strings->emplace_back(data.data() + start, i - start);
    start = i + 1;
  }
  return ValueRead::kRead;
}

ValueRead RegistryKey::Dword(const wchar_t* name, DWORD* value) const {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  if (key_ == nullptr) return ValueRead::kAbsent;
  const LONG result =
      RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (result == ERROR_FILE_NOT_FOUND) return ValueRead::kAbsent;
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
    return ValueRead::kWrongType;
  *value = data;
  return ValueRead::kRead;
}

bool WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool written = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                      sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

}  // namespace policy
