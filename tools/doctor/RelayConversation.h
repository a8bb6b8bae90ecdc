// npvistrel-relay.exe started as a browser starts its native messaging
// host, its standard input and output pipes of this process: native
// messages written to it and its answers read back, every wait bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace doctor {

struct RelayConversation {
  bool started = false;
  std::string startError;  // why it did not start
  // Its messages (their JSON text), in the order it wrote them.
  std::vector<std::string> answers;
  bool timedOut = false;     // no answer that was enough within the limit: it was ended
  bool outputEnded = false;  // it closed its output before that
  std::string malformed;     // what it wrote that is no native message
  bool exited = false;       // it ended by itself (else it was ended)
  uint32_t exitCode = 0;     // when it ended by itself
};

// Says when the answers so far are all the check needs.
using EnoughAnswers = std::function<bool(const std::vector<std::string>& answers)>;

// Starts relay in its own folder; pipe, when not empty, is handed to it as
// NPVISTREL_PIPE (else it keeps this process's environment). Writes each
// of messages, then reads until enough, its output's end or timeLimitMs.
// Its input is closed then, as a browser closes the port, and it is given
// a moment to end before it is ended.
RelayConversation TalkToRelay(const std::wstring& relay, const std::wstring& pipe,
                              const std::vector<std::string>& messages, const EnoughAnswers& enough,
                              unsigned timeLimitMs);

}  // namespace doctor
