#include "tools/doctor/InstallRecords.h"

#include <windows.h>

#include <msi.h>

#include "tools/doctor/FileFacts.h"

namespace doctor {
namespace {

const wchar_t kSetupUninstallKey[] = L"Microsoft\\Windows\\CurrentVersion\\Uninstall\\npVistrel";

std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

}  // namespace

std::wstring InstalledMsiProductCode() {
  wchar_t code[39] = {};
  if (MsiEnumRelatedProductsW(NPVISTREL_MSI_UPGRADE_CODE, 0, 0, code) != ERROR_SUCCESS)
    return std::wstring();
  return code;
}

InstallRecords ReadInstallRecords(const std::vector<RegistryPlace>& places) {
  InstallRecords records;
  records.msiProductCode = InstalledMsiProductCode();
  if (!records.msiProductCode.empty()) {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD length = MAX_PATH + 1;
    if (MsiGetProductInfoW(records.msiProductCode.c_str(), INSTALLPROPERTY_INSTALLLOCATION, folder,
                           &length) == ERROR_SUCCESS)
      records.msiFolder = WithoutTrailingSeparator(std::wstring(folder, length));
  }
  for (const RegistryPlace& place : places) {
    if (!place.readBy32BitBrowsers) continue;
    const std::wstring folder =
        WithoutTrailingSeparator(ReadKey(place, kSetupUninstallKey).String(L"InstallLocation"));
    std::wstring& slot = place.hive == HKEY_LOCAL_MACHINE ? records.setupAllUsersFolder
                                                          : records.setupCurrentUserFolder;
    if (slot.empty()) slot = folder;
  }
  return records;
}

std::string ReinstallFilesTodo() {
  const std::wstring code = InstalledMsiProductCode();
  if (code.empty()) return "run the installer again";
  return "repair the MSI install as administrator: msiexec /fa " + Utf8(code);
}

std::string ReinstallEntriesTodo() {
  const std::wstring code = InstalledMsiProductCode();
  if (code.empty()) return "run the installer again";
  // m: the machine's registry entries are written again.
  return "repair the MSI install as administrator: msiexec /fam " + Utf8(code);
}

}  // namespace doctor
