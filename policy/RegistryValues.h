// Reading the site lock's values from the 32-bit registry view, with a
// value of the wrong type told apart from an absent one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace policy {

enum class KeyOpen { kOpened, kAbsent, kUnreadable };
enum class ValueRead { kRead, kAbsent, kWrongType };

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  KeyOpen Open(HKEY root, const wchar_t* path);
  // The strings of a REG_MULTI_SZ, empty ones left out.
  ValueRead MultiString(const wchar_t* name, std::vector<std::wstring>* strings) const;
  ValueRead Dword(const wchar_t* name, DWORD* value) const;

 private:
  HKEY key_ = nullptr;
};

// Creates the key where needed; false when the value cannot be written.
bool WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value);

}  // namespace policy
