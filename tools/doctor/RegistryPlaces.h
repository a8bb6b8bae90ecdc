// The places of the registry where a browser, Windows or an installer may
// have left npVistrel's keys: the current user's Software key and the
// machine's, and on 64-bit Windows the machine's two views of it. A 32-bit
// browser reads HKCU and the 32-bit view of HKLM only; the 64-bit view is
// where a 64-bit tool (reg.exe without /reg:32) writes by mistake.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace doctor {

struct RegistryPlace {
  HKEY hive = nullptr;
  std::wstring software;  // the Software key under the hive, as opened
  REGSAM view = 0;        // KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0
  std::string name;       // how the report names it: "HKLM\Software\WOW6432Node"
  bool readBy32BitBrowsers = true;
};

// HKCU and HKLM of a 32-bit Windows, or HKCU and both views of HKLM of a
// 64-bit one (HKCU\Software has one view there).
std::vector<RegistryPlace> RegistryPlacesOfThisSystem();

// A registry key opened for reading in a place's view; closed with the object.
class ReadKey {
 public:
  ReadKey(const RegistryPlace& place, const std::wstring& belowSoftware);
  ReadKey(HKEY parent, const std::wstring& name, REGSAM view);
  ~ReadKey();
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }
  REGSAM view() const { return view_; }

  // A REG_SZ or REG_EXPAND_SZ (expanded); "" when missing or of another type.
  std::wstring String(const wchar_t* name) const;
  // The names of the subkeys.
  std::vector<std::wstring> SubkeyNames() const;

 private:
  HKEY key_ = nullptr;
  REGSAM view_ = 0;
};

}  // namespace doctor
