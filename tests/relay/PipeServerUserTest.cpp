// The user of a pipe's server: a process of the relay's own user is known
// as such (a server of another user can not be made under one user), also
// while another thread of the relay takes and frees memory, as its writing
// thread does: the SIDs compared must be held, not left in freed buffers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  std::atomic<bool> done{false};
  std::thread churn([&done] {
    std::vector<std::unique_ptr<char[]>> blocks(64);
    for (size_t i = 0; !done; ++i) {
      blocks[i % blocks.size()].reset(new char[16 + i % 48]);
      std::fill_n(blocks[i % blocks.size()].get(), 16 + i % 48, static_cast<char>(i));
    }
  });
  int other = 0;
  for (int i = 0; i < 300; ++i) other += FindPipeServerUser(client) != PipeServerUser::Same;
  done = true;
  churn.join();
  EXPECT_EQ(other, 0) << "of 300 checks";
  CloseHandle(client);
  CloseHandle(server);
}

}  // namespace
}  // namespace relay
