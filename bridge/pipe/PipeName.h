// The bridge's named pipe: one for each user in each session, so that on a
// PC shared by several users at once each reaches the bridge of their own.
#pragma once

#include <string>

namespace bridge {
namespace pipe {

// The calling process's user, as a SID text (S-1-5-21-...); empty when its
// token can not be read.
std::wstring OwnUserSid();

// \\.\pipe\npvistrel-bridge-<session>-<the user's SID>, for the calling
// process; empty when its token can not be read.
std::wstring OwnPipeName();

// The pipe a relay connects to: NPVISTREL_PIPE from its environment where
// set (a bridge started with --pipe, a test), else OwnPipeName(). Empty for
// a value that names no pipe.
std::wstring RelayPipeName();

}  // namespace pipe
}  // namespace bridge
