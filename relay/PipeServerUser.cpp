#include "relay/PipeServerUser.h"

#include <vector>

namespace relay {
namespace {

// The user SID of a process's token, copied out of the token's TOKEN_USER
// (whose Sid points into the buffer it was read into); empty when it can
// not be read, with GetLastError telling why.
std::vector<BYTE> UserSidOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  std::vector<BYTE> sid;
  if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
    const PSID found = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    sid.resize(GetLengthSid(found));
    if (!CopySid(static_cast<DWORD>(sid.size()), sid.data(), found)) sid.clear();
  }
  const DWORD error = GetLastError();
  CloseHandle(token);
  SetLastError(error);
  return sid;
}

}  // namespace

PipeServerUser FindPipeServerUser(HANDLE pipe) {
  ULONG serverId = 0;
  if (!GetNamedPipeServerProcessId(pipe, &serverId)) return PipeServerUser::Unknown;
  std::vector<BYTE> own = UserSidOf(GetCurrentProcess());
  if (own.empty()) return PipeServerUser::Unknown;
  // A process of the relay's own user at its own level always lets it look
  // at its token; being refused means the process is someone else's (or an
  // administrator's, whose pipe the relay should not trust either).
  HANDLE server = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId);
  if (server == nullptr) {
    return GetLastError() == ERROR_ACCESS_DENIED ? PipeServerUser::Other : PipeServerUser::Unknown;
  }
  std::vector<BYTE> theirs = UserSidOf(server);
  const DWORD error = GetLastError();
  CloseHandle(server);
  if (theirs.empty()) return error == ERROR_ACCESS_DENIED ? PipeServerUser::Other : PipeServerUser::Unknown;
  return EqualSid(own.data(), theirs.data()) ? PipeServerUser::Same : PipeServerUser::Other;
}

}  // namespace relay
