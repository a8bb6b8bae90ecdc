// The MSI package's custom action CheckSiteLockProperties, run before
// anything is installed: SITES, FOLDERS and ASKUNLISTED judged as the
// plug-in reads them; a refusal goes into the installation's log (and on
// screen with a UI) and fails the installation.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

#include "installer/check/SiteLockValues.h"

namespace {

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
  wchar_t empty[1] = L"";
  DWORD length = 0;
  if (MsiGetPropertyW(install, name, empty, &length) != ERROR_MORE_DATA) return std::wstring();
  std::wstring value(length + 1, L'\0');
  length += 1;
  if (MsiGetPropertyW(install, name, &value[0], &length) != ERROR_SUCCESS) return std::wstring();
  value.resize(length);
  return value;
}

// A record's template takes [name] for a property: brackets of the text
// are written as [\[] and [\]], which it shows as they are.
std::wstring AsTemplate(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c == L'[') escaped += L"[\\[]";
    else if (c == L']') escaped += L"[\\]]";
    else escaped += c;
  }
  return escaped;
}

}  // namespace

extern "C" UINT __stdcall CheckSiteLockProperties(MSIHANDLE install) {
  const std::wstring problem = setup_check::SiteLockValuesProblem(
      {L"SITES=", Property(install, L"SITES")}, {L"FOLDERS=", Property(install, L"FOLDERS")},
      {L"ASKUNLISTED=", Property(install, L"ASKUNLISTED")});
  if (problem.empty()) return ERROR_SUCCESS;
  const MSIHANDLE record = MsiCreateRecord(0);
  MsiRecordSetStringW(record, 0, AsTemplate(L"npVistrel: " + problem).c_str());
  MsiProcessMessage(
      install, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), record);
  MsiCloseHandle(record);
  return ERROR_INSTALL_FAILURE;
}
