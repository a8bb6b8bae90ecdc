// How long the relay's tests wait for anything the relay should do: far
// beyond what it needs, there only so that a relay that hangs fails its
// test instead of holding the run.
#pragma once

#include <windows.h>

namespace relay {

constexpr DWORD kTestBoundMs = 30000;

}  // namespace relay
