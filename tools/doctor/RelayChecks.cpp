#include "tools/doctor/RelayChecks.h"

#include <nlohmann/json.hpp>

#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"
#include "tools/doctor/RelayConversation.h"

namespace doctor {

const char kRelayCheckOrigin[] = "http://localhost";

namespace {

using Json = nlohmann::json;

Json Parsed(const std::string& text) { return Json::parse(text, nullptr, false); }

std::string TextOf(const Json& json, const char* name) {
  const auto value = json.find(name);
  return value != json.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The relay's first answer is whole once it closes, sends a binary part, or
// a text part that is the last of its message.
bool AnswerIsWhole(const std::vector<std::string>& answers) {
  for (const std::string& answer : answers) {
    const Json json = Parsed(answer);
    if (!json.is_object()) return true;  // not the relay's kind: judged as it is
    const std::string type = TextOf(json, "type");
    if (type != "text") return true;
    const auto more = json.find("more");
    if (more == json.end() || !more->is_boolean() || !more->get<bool>()) return true;
  }
  return false;
}

std::string Seconds(unsigned ms) { return std::to_string((ms + 999) / 1000) + " s"; }

// A protocol message from the bridge shows the way through; what it says.
std::string BridgeAnswer(const Json& message) {
  const std::string type = TextOf(message, "type");
  if (type == "hello") {
    std::string text = "it answered hello";
    const std::string bridge = TextOf(message, "bridge");
    if (!bridge.empty()) text += ", bridge " + bridge;
    const auto plugin = message.find("plugin");
    if (plugin != message.end() && plugin->is_object() && !TextOf(*plugin, "version").empty())
      text += ", plug-in " + TextOf(*plugin, "version");
    return text;
  }
  if (type == "error")
    return "it answered the error " + TextOf(message, "code") +
           (TextOf(message, "message").empty() ? "" : " (" + TextOf(message, "message") + ")");
  return "it answered " + (type.empty() ? std::string("a message") : "a " + type + " message");
}

}  // namespace

void CheckRelay(const std::wstring& relay, const std::string& how, const std::wstring& pipe,
                unsigned timeLimitMs, std::vector<Finding>& all) {
  FindingList findings(all, "extension");
  if (!IsFile(relay)) {
    findings.Warning("relay",
                     "no " + Utf8(relay) + " (" + how + "): whether the extension's pages reach the bridge "
                     "cannot be told",
                     "install the current package, which carries the relay");
    return;
  }
  const std::string who = Utf8(relay) + " (" + how + ")";
  const Json open = {{"type", "open"}, {"origin", kRelayCheckOrigin}};
  const Json hello = {{"type", "hello"}, {"versions", {1}}};
  const Json text = {{"type", "text"}, {"data", hello.dump()}};
  const RelayConversation talk = TalkToRelay(relay, pipe, {open.dump(), text.dump()}, AnswerIsWhole, timeLimitMs);
  const std::string report = "attach this report to a ticket";
  if (!talk.started) {
    findings.Fault("relay", who + " does not start: " + talk.startError,
                   "put the package's relay back: " + ReinstallFilesTodo());
    return;
  }
  if (!talk.malformed.empty()) {
    findings.Fault("relay", who + " wrote what is no native message: " + talk.malformed,
                   "put the package's relay back: " + ReinstallFilesTodo());
    return;
  }
  // The relay waits for the bridge: a bridge that holds its pipe without
  // answering is restarting or stuck, as the bridge checks may say too.
  if (talk.timedOut) {
    findings.Warning("relay",
                     who + " gave no answer within " + Seconds(timeLimitMs) +
                         " (it was ended): the bridge is restarting (or stuck); the extension's pages get no "
                         "answer meanwhile",
                     "wait a minute and run the doctor again; if it stays so, end npvistrel-bridge.exe (Task "
                     "Manager) and start it again");
    return;
  }
  if (talk.answers.empty()) {
    findings.Fault("relay",
                   who + " ended without an answer" +
                       (talk.exited ? " (exit code " + std::to_string(talk.exitCode) + ")" : std::string()),
                   "put the package's relay back: " + ReinstallFilesTodo());
    return;
  }
  // The bridge's message, from the first of the relay's.
  std::string data;
  for (const std::string& answer : talk.answers) {
    const Json json = Parsed(answer);
    const std::string type = json.is_object() ? TextOf(json, "type") : std::string();
    if (type == "close") {
      const auto code = json.find("code");
      const std::string reason = TextOf(json, "reason");
      findings.Warning("relay",
                       who + " does not reach the bridge: " + (reason.empty() ? "no reason given" : reason) +
                           (code != json.end() && code->is_number() ? " (close " + code->dump() + ")" : ""),
                       "start npvistrel-bridge.exe from the install folder, or log on again (it starts at "
                       "logon); the bridge checks above say more");
      return;
    }
    if (type == "binary") break;
    if (type != "text" || !json.contains("data") || !json["data"].is_string()) {
      findings.Fault("relay", who + " answered what the extension does not take: " + answer, report);
      return;
    }
    data += json["data"].get<std::string>();
    const auto more = json.find("more");
    if (more == json.end() || !more->is_boolean() || !more->get<bool>()) break;
  }
  const Json message = Parsed(data);
  if (!message.is_object()) {
    findings.Fault("relay", who + " passed on what is no protocol message: " + data.substr(0, 200), report);
    return;
  }
  findings.Ok("relay", who + " reaches the bridge over its pipe, for a page of " + kRelayCheckOrigin + ": " +
                           BridgeAnswer(message));
}

}  // namespace doctor
