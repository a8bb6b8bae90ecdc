#include "relay/PipeServerUser.h"

#include <vector>

namespace relay {
namespace {

// The TokenUser of a process's token; empty when it can not be read, with
// GetLastError telling why.
std::vector<BYTE> TokenUserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  const DWORD error = GetLastError();
  CloseHandle(token);
  SetLastError(error);
  return read ? user : std::vector<BYTE>();
}

PSID SidOf(std::vector<BYTE>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

}  // namespace

PipeServerUser FindPipeServerUser(HANDLE pipe) {
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe, &serverId)) return PipeServerUser::Unknown;
  std::vector<BYTE> own = TokenUserOf(GetCurrentProcess());
  if (own.empty()) return PipeServerUser::Unknown;
  // A process of the relay's own user at its own level always lets it look
  // at its token; being refused means the process is someone else's (or an
  // administrator's, whose pipe the relay should not trust either).
  HANDLE server = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId);
  if (server == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED ? PipeServerUser::Other : PipeServerUser::Unknown;
  }
  std::vector<BYTE> theirs = TokenUserOf(server);
  const DWORD error = GetLastError();
  CloseHandle(server);
  if (theirs.empty()) return error == ERROR_ACCESS_DENIED ? PipeServerUser::Other : PipeServerUser::Unknown;
  return EqualSid(SidOf(own), SidOf(theirs)) ? PipeServerUser::Same : PipeServerUser::Other;
}

}  // namespace relay
