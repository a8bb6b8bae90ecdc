/*
 * Finds the module that contains this code, loads its version resource and formats the product
 * version as four numbers. ReadVersionResource does the work and reports failures by its return
 * value; ReadPluginVersion wraps it so that a C++ exception, such as one from building the text,
 * does not reach the caller.
 */
#include "commands/PluginVersion.h"

#include <windows.h>

#include <memory>
#include <new>

#include "log/LogText.h"

namespace {

bool ReadVersionResource(std::wstring* versionText) {
  HMODULE self = nullptr;
  // The function's own address identifies the module, so a DLL finds its own file and not the host
  // process's executable. The reference count is left unchanged, so no FreeLibrary is due.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ReadVersionResource), &self))
    return false;
  wchar_t fileName[MAX_PATH] = {};
  if (GetModuleFileNameW(self, fileName, MAX_PATH) == 0) return false;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(fileName, &ignored);
  if (size == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]());
  if (!buffer || !GetFileVersionInfoW(fileName, 0, size, buffer.get())) return false;
  // VerQueryValueW points this into buffer, so it is valid only while buffer lives.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoLength = 0;
  if (!VerQueryValueW(buffer.get(), L"\\", reinterpret_cast<void**>(&info), &infoLength) ||
      info == nullptr || infoLength < sizeof(VS_FIXEDFILEINFO))
    return false;
  // Each DWORD packs two 16-bit parts: 0x00020005 in the MS half is major 2, minor 5.
  const int major = HIWORD(info->dwProductVersionMS);
  const int minor = LOWORD(info->dwProductVersionMS);
  const int build = HIWORD(info->dwProductVersionLS);
  const int revision = LOWORD(info->dwProductVersionLS);
  if (major != 0 || minor != 0)
    *versionText = FormatText(L"%d.%d.%d.%d", major, minor, build, revision);
  return true;
}

}  // namespace

bool ReadPluginVersion(std::wstring* versionText) {
  // A version resource that the platform cannot parse must not take the
  // browser down: any failure in the read is a failed read.
  try {
    return ReadVersionResource(versionText);
  } catch (...) {
    return false;
  }
}
