// What a running bridge says of itself (GET /v1/status), asked of a small
// HTTP responder on a loopback port that answers as a bridge would, one
// answer a case: the request as the doctor sends it, and the findings.
// winsock2.h before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cwctype>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/TextUtf8.h"
#include "tests/doctor/DoctorFixture.h"
#include "tests/util/TempFolder.h"
#include "tools/doctor/BridgeStatus.h"
#include "tools/doctor/BridgeStatusChecks.h"

namespace {

using doctor::Finding;
using doctor::Verdict;
using Json = nlohmann::ordered_json;

// Answers every connection with one fixed answer (nothing at all when it is
// empty: the connection is held until the responder goes) and keeps the
// requests it read.
class Responder {
 public:
  explicit Responder(std::string answer) : answer_(std::move(answer)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener_, 4) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Responder() {
    stopping_ = true;
    closesocket(listener_);  // ends accept
    thread_.join();
    WSACleanup();
  }
  uint16_t Port() const { return port_; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stopping_) {
      const SOCKET s = accept(listener_, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      std::string request;
      char buffer[1024];
      int n = 0;
      while (request.find("\r\n\r\n") == std::string::npos &&
             (n = recv(s, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<size_t>(n));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (answer_.empty()) {
        // Held, as by a bridge that does not answer, until the client goes.
        while (!stopping_ && recv(s, buffer, sizeof buffer, 0) > 0) {
        }
      } else {
        send(s, answer_.data(), static_cast<int>(answer_.size()), 0);
      }
      closesocket(s);
    }
  }

  std::string answer_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

std::string Answer(int status, const std::string& body, bool chunked = false) {
  std::string head = "HTTP/1.1 " + std::to_string(status) +
                     (status == 200 ? " OK" : " Forbidden") +
                     "\r\nContent-Type: application/json\r\nConnection: close\r\n";
  if (!chunked) return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // In two chunks, as a server may send it.
  const size_t half = body.size() / 2;
  char sizes[2][16];
  snprintf(sizes[0], sizeof sizes[0], "%zx", half);
  snprintf(sizes[1], sizeof sizes[1], "%zx", body.size() - half);
  return head + "Transfer-Encoding: chunked\r\n\r\n" + sizes[0] + "\r\n" + body.substr(0, half) +
         "\r\n" + sizes[1] + "\r\n" + body.substr(half) + "\r\n0\r\n\r\n";
}

const char kDump[] = "C:\\users\\me\\npVistrelLog\\crashes\\npvistrel-bridge-20261225-140102-1240.dmp";

// A status as the bridge gives it; each case changes a part.
Json Status(const std::wstring& plugin) {
  Json status = Json::parse(R"({"bridge":"3.0.47.0","port":47815,
    "supervisor":{"pid":1234,"started":1798087136851,"restarts":2,"backoffMs":0,
      "lastEnd":{"reason":"crash","code":"0xC0000005","at":1798087200000,"dump":null}},
    "worker":{"pid":1240,"started":1798087201000,"plugin":"","pluginVersion":"3.0.47.0",
      "instances":1}})");
  status["worker"]["plugin"] = host::WideToUtf8(plugin);
  status["supervisor"]["lastEnd"]["dump"] = kDump;
  return status;
}

struct Expected {
  const char* check;
  Verdict verdict;
  const char* piece;
};

struct StatusCase {
  const char* name;
  // The answer, given the registered plug-in's path.
  std::function<std::string(const std::wstring& registered)> answer;
  std::vector<Expected> findings;  // in order
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

// The registered path, written as another program may write it.
std::wstring OtherSpelling(std::wstring path) {
  for (wchar_t& c : path) c = c == L'\\' ? L'/' : static_cast<wchar_t>(towupper(c));
  return path;
}

Json Patched(const std::wstring& registered, const Json& patch) {
  Json status = Status(registered);
  status.merge_patch(patch);
  return status;
}

const StatusCase kStatusCases[] = {
    {"RestartedAfterACrashWithADump",
     [](const std::wstring& registered) {
       return Answer(200, Patched(OtherSpelling(registered), Json::object()).dump());
     },
     {{"status", Verdict::kOk,
       "bridge 3.0.47.0 on port 47815: supervisor process 1234 since 20"},
      {"plug-in loaded", Verdict::kOk, "version 3.0.47.0, the registered one"},
      {"restarts", Verdict::kWarning,
       "2 restart(s) of the worker since the bridge started; the last end: a crash, 0xC0000005 "
       "(access violation), at 20"}}},
    {"ChunkedAnswer",
     [](const std::wstring& registered) {
       return Answer(200, Patched(registered, Json::object()).dump(), true);
     },
     {{"status", Verdict::kOk, "worker process 1240 since "},
      {"plug-in loaded", Verdict::kOk, "the registered one"},
      {"restarts", Verdict::kWarning, kDump}}},
    {"NeverRestarted",
     [](const std::wstring& registered) {
       return Answer(200, Patched(registered, {{"supervisor", {{"restarts", 0}, {"lastEnd", nullptr}}}})
                              .dump());
     },
     {{"status", Verdict::kOk, ", 1 page(s) served"},
      {"plug-in loaded", Verdict::kOk, "the registered one"},
      {"restarts", Verdict::kOk, "none"}}},
    {"AnotherCopyOfThePlugin",
     [](const std::wstring&) {
       return Answer(200, Patched(L"D:\\old\\npVistrel.dll",
                                  {{"worker", {{"pluginVersion", "3.0.46.0"}}}})
                              .dump());
     },
     {{"status", Verdict::kOk, "supervisor process 1234"},
      {"plug-in loaded", Verdict::kWarning,
       "D:\\old\\npVistrel.dll, version 3.0.46.0, not the registered one ("},
      {"restarts", Verdict::kWarning, "the last end: a crash"}}},
    {"EndedByAHangWithoutADump",
     [](const std::wstring& registered) {
       return Answer(200, Patched(registered, {{"supervisor",
                                                {{"restarts", 1},
                                                 {"lastEnd",
                                                  {{"reason", "hang"}, {"code", nullptr},
                                                   {"dump", nullptr}}}}}})
                              .dump());
     },
     {{"status", Verdict::kOk, "worker process 1240"},
      {"plug-in loaded", Verdict::kOk, "the registered one"},
      {"restarts", Verdict::kWarning,
       "1 restart(s) of the worker since the bridge started; the last end: a hang (it stopped "
       "answering and was ended), at 20"}}},
    {"BackingOffWithoutAWorker",
     [](const std::wstring& registered) {
       return Answer(200, Patched(registered, {{"supervisor", {{"restarts", 5}, {"backoffMs", 30000}}},
                                               {"worker", nullptr}})
                              .dump());
     },
     {{"status", Verdict::kWarning, "no worker process holds the plug-in now"},
      {"restarts", Verdict::kWarning, "5 restart(s)"},
      {"back-off", Verdict::kWarning, "the supervisor waits 30000 ms before it starts it again"}}},
    {"OlderBridgeWithoutSupervisor",
     [](const std::wstring&) {
       return Answer(200, R"({"type":"status","versions":[1],"port":47815})");
     },
     {{"status", Verdict::kWarning, "without its processes and plug-in: an older bridge"}}},
    {"RefusedWithoutOrigin",
     [](const std::wstring&) { return Answer(403, R"({"error":"forbidden"})"); },
     {{"status", Verdict::kWarning, "(403)"}}},
    {"NotJson",
     [](const std::wstring&) { return Answer(200, "<html>hello</html>"); },
     {{"status", Verdict::kWarning, "gave no status (the body is not a JSON object)"}}},
};

class BridgeStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BridgeStatusTest, RequestAndFindings) {
  const StatusCase& c = GetParam();
  testing_util::TempFolder folder;
  const std::wstring registered = folder / L"npVistrel.dll";
  ASSERT_TRUE(testing_util::WriteBytes(registered, "a plug-in"));
  Responder responder(c.answer(registered));
  ASSERT_NE(responder.Port(), 0);

  const doctor::StatusAnswer answer = doctor::QueryBridgeStatus(responder.Port(), 3000);
  std::vector<Finding> all;
  doctor::FindingList findings(all, "bridge");
  doctor::JudgeBridgeStatus(answer, {registered, "the registered one"}, findings);

  const std::vector<std::string> requests = responder.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  EXPECT_EQ(request.rfind("GET /v1/status HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(responder.Port()) + "\r\n"),
            std::string::npos)
      << request;
  std::string lower = request;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  EXPECT_EQ(lower.find("\r\norigin:"), std::string::npos) << "a bridge refuses it: " << request;

  std::string lines;
  for (const Finding& f : all) lines += "\n  " + doctor::FindingLine(f);
  ASSERT_EQ(all.size(), c.findings.size()) << lines;
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].check, c.findings[i].check) << lines;
    EXPECT_EQ(all[i].verdict, c.findings[i].verdict) << all[i].found;
    EXPECT_NE(all[i].found.find(c.findings[i].piece), std::string::npos) << all[i].found;
    EXPECT_EQ(all[i].todo.empty(), all[i].verdict == Verdict::kOk) << all[i].found;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, BridgeStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                           return std::string(info.param.name);
                         });

// A bridge that holds its port but does not answer, and a port nobody
// holds: told apart, and neither taken for an answer.
TEST(BridgeStatusQuery, NoAnswerAndNoConnection) {
  Responder silent("");
  const doctor::StatusAnswer held = doctor::QueryBridgeStatus(silent.Port(), 1000);
  EXPECT_EQ(held.outcome, doctor::StatusOutcome::kNoAnswer) << held.detail;
  EXPECT_EQ(held.detail, "no answer within 1 s");

  const uint16_t free = doctor_testing::FreeLoopbackPort();
  const doctor::StatusAnswer none = doctor::QueryBridgeStatus(free, 1000);
  EXPECT_EQ(none.outcome, doctor::StatusOutcome::kNoConnection) << none.detail;
}

}  // namespace
