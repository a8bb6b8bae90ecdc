/*
 * Builds the pipe's name from the calling process's session number and user SID, or takes it from
 * the environment. A failed step gives an empty string, which the next one passes on, so a result
 * must be tested for empty before use.
 */
#include "bridge/pipe/PipeName.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace bridge {
namespace pipe {

std::wstring OwnUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  DWORD size = 0;
  // Expected to fail: with no buffer it only reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  wchar_t* sid = nullptr;
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
                    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
  CloseHandle(token);
  if (!read) return std::wstring();
  const std::wstring text = sid;
  LocalFree(sid);
  return text;
}

std::wstring OwnPipeName() {
  const std::wstring sid = OwnUserSid();
  DWORD session = 0;
  if (sid.empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::wstring();
  return L"\\\\.\\pipe\\npvistrel-bridge-" + std::to_wstring(session) + L"-" + sid;
}

std::wstring RelayPipeName() {
  wchar_t value[300];
  const DWORD length = GetEnvironmentVariableW(L"NPVISTREL_PIPE", value, 300);
  if (length == 0) return OwnPipeName();
  // For a value too long for the buffer, length is the size needed, above 300; the name stays
  // empty and the prefix test refuses it.
  const std::wstring name(value, length < 300 ? length : 0);
  const std::wstring prefix = L"\\\\.\\pipe\\";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::wstring();
  return name;
}

}  // namespace pipe
}  // namespace bridge
