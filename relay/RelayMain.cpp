// npvistrel-relay: the native messaging host of the npVistrel extension. The
// browser starts one for each page; it passes the page's messages to the
// bridge over the bridge's named pipe and the bridge's back (see "The way
// through the browser extension" in docs/bridge-protocol.md).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pipe/PipeFrames.h"
#include "bridge/pipe/PipeName.h"
#include "relay/BridgePipe.h"
#include "relay/BrowserPort.h"
#include "relay/MessagesFromBrowser.h"
#include "relay/MessagesToBrowser.h"
#include "relay/OpenFrame.h"
#include "relay/RelayExitCodes.h"

namespace {

using bridge::pipe::FrameKind;
using bridge::pipe::FrameReader;
using namespace relay;

const char kBridgeClosed[] = "the npVistrel bridge closed the connection";
// How long a write that found the bridge's end closed waits for what the
// bridge wrote before it to be passed on.
const DWORD kBridgesLastWordMs = 2000;

// Ends the relay, on whichever thread first knows it should: the close
// message goes, then the process ends at once. The other thread may be
// waiting in a read that can not be called off everywhere; ending here,
// rather than unwinding, leaves nothing it holds to stall the exit. All
// output is written unbuffered, and the system closes the pipe.
[[noreturn]] void EndRelay(BrowserOutput& output, ExitCode code, const std::string& closeMessage) {
  if (output.SendLast(closeMessage)) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  // Another thread is ending the relay.
  for (;;) Sleep(INFINITE);
}

std::string Utf8(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::string WhyNotOpened(BridgePipe::Opened opened, const std::wstring& name, DWORD error) {
  const std::string pipe = Utf8(name);
  switch (opened) {
    case BridgePipe::Opened::NotRunning:
      return "the npVistrel bridge is not running (there is no pipe " + pipe + ")";
    case BridgePipe::Opened::Busy:
      return "the npVistrel bridge is busy: its pipe " + pipe + " took no connection within " +
             std::to_string(BridgePipe::kBusyWaitMs / 1000) + " s";
    case BridgePipe::Opened::OtherUser:
      return "the pipe " + pipe + " is served by a process of another user, not by this user's npVistrel bridge";
    default:
      return "the npVistrel bridge's pipe " + pipe + " could not be opened (error " + std::to_string(error) + ")";
  }
}

void RelayBridgeToBrowser(BridgePipe* pipe, BrowserOutput* output) {
  const SendToBrowser send = [output](const std::string& json) { return output->Send(json); };
  // Texts go on in parts as they arrive: a 20 MiB answer is never held whole.
  FrameReader frames(size_t{1} << 20);
  std::vector<char> buffer(64 << 10);
  for (;;) {
    DWORD got = 0;
    if (!pipe->Read(buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      EndRelay(*output, kBridgeLost, CloseMessage(1006, kBridgeClosed));
    }
    for (size_t at = 0; at < got;) {
      size_t used = 0;
      const FrameReader::Status status = frames.Add(buffer.data() + at, got - at, &used);
      at += used;
      if (status == FrameReader::Status::Malformed) {
        EndRelay(*output, kBridgeLost, CloseMessage(1006, "the npVistrel bridge sent " + frames.Error()));
      }
      bool sent = true;
      size_t passed = 0;
      if (status != FrameReader::Status::Frame) {
        // A long text goes on while it arrives: the browser's reading, the
        // slowest step, starts at its first part rather than at its end.
        if (frames.InPayload() && frames.Kind() == FrameKind::Text && frames.Payload().size() > kMaxTextPart) {
          sent = SendTextPartsSoFar(frames.Payload(), false, &passed, send);
          frames.DropPayloadFront(passed);
        }
        if (!sent) EndRelay(*output, kEnded, std::string());
        continue;
      }
      switch (frames.Kind()) {
        case FrameKind::Text:
          sent = SendTextPartsSoFar(frames.Payload(), true, &passed, send);
          break;
        case FrameKind::Binary:
          sent = SendBinaryParts(frames.Payload(), send);
          break;
        case FrameKind::Close:
          EndRelay(*output, kEnded, CloseMessageFromBridge(frames.Payload()));
        case FrameKind::Open:
          EndRelay(*output, kBridgeLost,
                   CloseMessage(1006, "the npVistrel bridge sent an open frame, which only the relay sends"));
      }
      // The browser no longer reads: the page is gone.
      if (!sent) EndRelay(*output, kEnded, std::string());
    }
  }
}

[[noreturn]] void Run() {
  BrowserInput input;
  BrowserOutput output;
  MessagesFromBrowser rules;
  std::string json;
  std::string error;
  MessageFromBrowser message;
  const auto next = [&]() {
    switch (input.Next(&json, &error)) {
      case BrowserInput::Status::End:
        EndRelay(output, kEnded, std::string());
      case BrowserInput::Status::Malformed:
        EndRelay(output, kBrowserBrokeRules, CloseMessage(1002, error));
      case BrowserInput::Status::Message:
        break;
    }
    if (!rules.Read(json, &message, &error)) EndRelay(output, kBrowserBrokeRules, CloseMessage(1002, error));
    // Its data is in `message` now: a message of 64 MiB is not held twice.
    std::string().swap(json);
  };

  // The rules take nothing before the open.
  next();
  const std::wstring name = bridge::pipe::RelayPipeName();
  if (name.empty()) {
    EndRelay(output, kBridgeUnreachable,
             CloseMessage(1006, "the relay could not name the bridge's pipe (its user's identity could not be "
                                "read, or NPVISTREL_PIPE names no pipe)"));
  }
  BridgePipe pipe;
  DWORD openError = 0;
  const BridgePipe::Opened opened = pipe.Open(name, &openError);
  if (opened != BridgePipe::Opened::Yes) {
    EndRelay(output, kBridgeUnreachable, CloseMessage(1006, WhyNotOpened(opened, name, openError)));
  }
  if (!pipe.Write(bridge::pipe::FormatFrame(FrameKind::Open, OpenFramePayload(message.value)))) {
    EndRelay(output, kBridgeLost, CloseMessage(1006, kBridgeClosed));
  }
  std::thread(RelayBridgeToBrowser, &pipe, &output).detach();

  // Only texts follow: the rules refuse a second open.
  for (;;) {
    next();
    if (!pipe.Write(bridge::pipe::FormatFrame(FrameKind::Text, message.value))) {
      // A bridge that refused the page wrote its close, then closed its end:
      // the other thread reads that close still, and it is the page's answer.
      Sleep(kBridgesLastWordMs);
      EndRelay(output, kBridgeLost, CloseMessage(1006, kBridgeClosed));
    }
  }
}

}  // namespace

int main() {
  // The relay reads and writes the standard handles themselves; the C
  // runtime's streams are kept binary too, so that nothing written through
  // them could turn a line end of a message into another.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  Run();
}
