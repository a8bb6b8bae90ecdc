// Whose process serves the other end of a named pipe: the name of the
// bridge's pipe is known to everyone, so a process of another user could
// have made it first.
#pragma once

#include <windows.h>

namespace relay {

enum class PipeServerUser {
  Same,     // a process of the relay's own user
  Other,    // another user's, or one the relay may not look into
  Unknown,  // the system did not tell (Wine may not)
};

PipeServerUser FindPipeServerUser(HANDLE pipe);

}  // namespace relay
