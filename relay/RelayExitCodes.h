// How npvistrel-relay.exe ends, for the browser that started it and for tests.
#pragma once

namespace relay {

enum ExitCode : int {
  kEnded = 0,               // the browser closed the port, or the bridge closed the connection
  kBridgeUnreachable = 1,   // no pipe of the bridge could be opened, or it is another user's
  kBrowserBrokeRules = 2,   // the extension sent what it may not (the close said what)
  kBridgeLost = 3,          // the bridge's pipe ended without a close, or sent what it may not
};

}  // namespace relay
