// The user of a pipe's server: a process of the relay's own user is known
// as such (a server of another user can not be made under one user).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "relay/PipeServerUser.h"

namespace relay {
namespace {

TEST(PipeServerUser, AServerOfTheSameUserIsKnownAsSuch) {
  const std::wstring name = L"\\\\.\\pipe\\npvistrel-relay-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ULONG serverId = 0;
  EXPECT_TRUE(GetNamedPipeServerProcessId(client, &serverId)) << GetLastError();
  EXPECT_EQ(serverId, GetCurrentProcessId());
  EXPECT_EQ(FindPipeServerUser(client), PipeServerUser::Same);
  CloseHandle(client);
  CloseHandle(server);
}

}  // namespace
}  // namespace relay
