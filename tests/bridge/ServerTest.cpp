// The bridge's network side on real loopback sockets, with a plug-in side
// of the test's own on a thread of its own (as the window thread is): a
// reader that stalls with a small receive buffer beside a page whose
// answers are large, a socket that asks and never reads, a socket that
// never says hello, and HTTP requests that cannot be read. Needs no Win32.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "bridge/Protocol.h"
#include "bridge/net/Backend.h"
#include "bridge/net/Server.h"
#ifdef _WIN32
#include "bridge/pipe/PipeFrames.h"
#endif

namespace bridge {
namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

const char kOrigin[] = "http://localhost:8080";
// What the plug-in side's card answers carry, and no frame may.
const char kCardMarker[] = "HOLDER-WANG-XIAOMING-110101199001011234";

// A Base64-like text of 4 MiB, far more than one write of a socket takes.
const std::string& LargeText() {
  static const std::string text = [] {
    std::string t(4 << 20, 'A');
    for (size_t i = 0; i < t.size(); ++i) t[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 13 % 64];
    return t;
  }();
  return text;
}

// A frame whose JPEG bytes all follow from its sequence number, so that a
// byte of anything else inside it shows.
std::string MakeFrame(uint32_t sequence) {
  const char fill = static_cast<char>(0x20 + sequence % 90);
  std::string jpeg = "\xFF\xD8" + std::string(20000 + (sequence * 7919) % 40000, fill) + "\xFF\xD9";
  FrameHeader header;
  header.sequence = sequence;
  header.width = 640;
  header.height = 480;
  return FormatFrame(header, jpeg);
}

bool IsWholeFrame(const std::string& message) {
  if (message.size() < 4) return false;
  const uint32_t length = static_cast<uint8_t>(message[0]) | static_cast<uint8_t>(message[1]) << 8 |
                          static_cast<uint8_t>(message[2]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(message[3])) << 24;
  if (4 + static_cast<size_t>(length) > message.size()) return false;
  const json header = json::parse(message.substr(4, length), nullptr, false);
  if (header.is_discarded() || header.value("type", "") != "frame") return false;
  const std::string jpeg = message.substr(4 + length);
  const std::string expected = MakeFrame(header["sequence"].get<uint32_t>());
  return message == expected && jpeg.size() > 4;
}

// The plug-in's side: requests run one at a time on a thread of its own;
// watched sockets get a frame every 2 ms while they have credit.
class TestBackend : public Backend {
 public:
  TestBackend() : worker_([this] { Work(); }), frames_([this] { Frames(); }) {}
  ~TestBackend() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    frames_.join();
  }

  uint16_t port = 0;
  std::atomic<int> runs{0};     // requests that reached the plug-in's side
  std::atomic<int> closes{0};

  RequestVerdict Check(const std::string& host, const std::string* origin) override {
    RequestVerdict verdict;
    verdict.allowed = origin != nullptr && *origin == kOrigin && host == "127.0.0.1:" + std::to_string(port);
    verdict.origin = verdict.allowed ? *origin : "";
    verdict.reason = "not this test's page";
    return verdict;
  }
  void Log(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    log.push_back(line);
  }
  RequestVerdict CheckRelayed(const std::string& origin) override {
    RequestVerdict verdict;
    verdict.allowed = origin == kOrigin;
    verdict.origin = verdict.allowed ? origin : "";
    verdict.reason = "not this test's page";
    return verdict;
  }
  RequestVerdict CheckLocal(const std::string& host) override {
    RequestVerdict verdict;
    verdict.allowed = host == "127.0.0.1:" + std::to_string(port);
    return verdict;
  }
  std::string Status() override { return ",\"local\":\"only\""; }
  bool Open(const std::string& id, const std::string& origin, int, int,
            std::shared_ptr<Outbox> outbox) override {
    return Post([this, id, origin, outbox] {
      HelloAnswer hello;
      hello.instance = id;
      hello.origin = origin;
      outbox->SendAnswer(FormatHello(hello));
      std::lock_guard<std::mutex> lock(mutex_);
      owners_[id] = outbox;
    });
  }
  bool Adopt(const std::string&, const std::string&, const std::string&,
             std::shared_ptr<Outbox> outbox) override {
    return Post([outbox] { outbox->SendAnswer("{\"type\":\"error\",\"code\":\"no-instance\"}"); });
  }
  bool Run(const std::string& id, Request request, std::shared_ptr<Outbox> outbox) override {
    ++runs;
    return Post([this, id, request, outbox] {
      if (request.kind == RequestKind::Watch) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (request.video) watched_[id] = outbox;
        else watched_.erase(id);
      }
      std::string text = "ok";
      if (request.member == "ReadIDCard") {
        for (int i = 0; i < 2000; ++i) text += kCardMarker;
      } else if (request.member == "EncodeBase64") {
        text.assign(4u << 20, 'Q');
      }
      outbox->SendAnswer(FormatResult(request.id, Value::String(text)));
    });
  }
  bool Close(const std::string& id, std::shared_ptr<Outbox> owner) override {
    ++closes;
    return Post([this, id, owner] {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto* table : {&owners_, &watched_}) {
        const auto found = table->find(id);
        if (found != table->end() && found->second == owner) table->erase(found);
      }
    });
  }
  bool OpenSync(const std::string&, const std::string&, int, int, Answered answered) override {
    return Post([answered] { answered(FormatSyncAnswer({}, "{\"type\":\"hello\"}")); });
  }
  bool RunSync(SyncCall call, const std::string&, Answered answered) override {
    return Post([call, answered] {
      // Text results kept where they lie, as the plug-in's String is: in
      // the split form they are the answer's tail.
      if (call.request.member == "GetVersion" || call.request.member == "EncodeBase64") {
        auto kept = std::make_shared<const std::string>(call.request.member == "GetVersion" ? "3.0.47.0"
                                                                                          : LargeText());
        return answered(FormatSyncTextAnswer({}, call.request.id, *kept, call.splitText,
                                             std::shared_ptr<const char>(kept, kept->data())));
      }
      answered(FormatSyncAnswer({}, FormatResult(call.request.id, Value::Int32(0))));
    });
  }

  std::vector<std::string> log;

 private:
  bool Post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_.push_back(std::move(work));
    }
    wake_.notify_all();
    return true;
  }
  void Work() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (work_.empty()) return;
        work = std::move(work_.front());
        work_.pop_front();
      }
      work();
    }
  }
  void Frames() {
    uint32_t sequence = 0;
    for (;;) {
      std::vector<std::shared_ptr<Outbox>> watchers;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stopping_; })) return;
        for (auto& w : watched_) watchers.push_back(w.second);
      }
      for (auto& outbox : watchers)
        if (outbox->ReserveFrame()) outbox->SendFrame(MakeFrame(++sequence));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  std::map<std::string, std::shared_ptr<Outbox>> owners_, watched_;
  bool stopping_ = false;
  std::thread worker_, frames_;
};

// A page's socket, written and read synchronously by the test.
class Client {
 public:
  explicit Client(uint16_t port, int receiveBuffer = 0) : ws_(io_) {
    tcp::socket& socket = ws_.next_layer();
    socket.open(tcp::v4());
    if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::origin, kOrigin);
    }));
    ws_.read_message_max(64u << 20);
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/v1/socket");
  }
  void Send(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  // The next message; `binary` tells its kind.
  std::string Read(bool* binary = nullptr) {
    beast::flat_buffer buffer;
    ws_.read(buffer);
    if (binary != nullptr) *binary = !ws_.got_text();
    return beast::buffers_to_string(buffer.data());
  }
  // Text messages until the answer `id`, skipping frames into `frames`.
  json AnswerOf(uint32_t id, std::vector<std::string>* frames = nullptr) {
    for (;;) {
      bool binary = false;
      std::string message = Read(&binary);
      if (binary) {
        if (frames != nullptr) frames->push_back(std::move(message));
        continue;
      }
      json parsed = json::parse(message);
      if (parsed.value("id", json()) == id) return parsed;
    }
  }
  void Hello() {
    Send(R"({"type":"hello","versions":[1]})");
    const json hello = json::parse(Read());
    ASSERT_EQ(hello["type"], "hello");
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

class BridgeServer : public ::testing::Test {
 protected:
  void Start(const ConnectionLimits& limits = ConnectionLimits()) {
    server_ = std::make_unique<Server>(backend_, 0, limits);
    std::string error;
    ASSERT_TRUE(server_->Listen(&error)) << error;
    backend_.port = server_->Port();
    network_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (server_) server_->Stop();
    if (network_.joinable()) network_.join();
  }
  uint16_t Port() const { return server_->Port(); }

  TestBackend backend_;
  std::unique_ptr<Server> server_;
  std::thread network_;
};

std::string CallText(uint32_t id, const std::string& method) {
  return R"({"type":"call","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","args":[]})";
}

TEST_F(BridgeServer, AStalledReaderGetsWholeFramesOnlyBesideAnotherPagesAnswers) {
  Start();
  Client watcher(Port(), 4096);
  watcher.Hello();
  watcher.Send(R"({"type":"watch","id":1,"video":true})");
  std::vector<std::string> frames;
  watcher.AnswerOf(1, &frames);
  // The watcher reads nothing while the other page reads cards and texts.
  Client reader(Port());
  reader.Hello();
  for (uint32_t id = 1; id <= 60; ++id) {
    reader.Send(CallText(id, id % 2 ? "ReadIDCard" : "EncodeBase64"));
    ASSERT_EQ(reader.AnswerOf(id)["type"], "result");
  }
  for (uint32_t id = 1; id <= 60; ++id) reader.Send(CallText(100 + id, id % 2 ? "ReadIDCard" : "EncodeBase64"));
  for (uint32_t id = 1; id <= 60; ++id) ASSERT_EQ(reader.AnswerOf(100 + id)["type"], "result");
  watcher.Send(R"({"type":"watch","id":2,"video":false})");
  watcher.AnswerOf(2, &frames);
  ASSERT_GT(frames.size(), 2u);
  uint32_t last = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(IsWholeFrame(frames[i])) << "message " << i << " of " << frames.size();
    ASSERT_EQ(frames[i].find(kCardMarker), std::string::npos) << "message " << i;
    const uint32_t length = static_cast<uint8_t>(frames[i][0]) | static_cast<uint8_t>(frames[i][1]) << 8;
    const uint32_t sequence = json::parse(frames[i].substr(4, length))["sequence"];
    EXPECT_GT(sequence, last) << "frames in order";
    last = sequence;
  }
}

TEST_F(BridgeServer, ASocketThatAsksAndNeverReadsIsHeldToItsLimits) {
  ConnectionLimits limits;
  Start(limits);
  Client greedy(Port(), 4096);
  greedy.Hello();
  const int asked = 40;
  for (int i = 0; i < asked; ++i) greedy.Send(CallText(1000 + i, "EncodeBase64"));  // 4 MiB each
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Another page is answered meanwhile.
  Client other(Port());
  other.Hello();
  const int runsBefore = backend_.runs;
  for (uint32_t id = 1; id <= 10; ++id) {
    other.Send(CallText(id, "GetVersion"));
    EXPECT_EQ(other.AnswerOf(id)["value"]["value"], "ok");
  }
  EXPECT_EQ(backend_.runs - runsBefore, 10);
  EXPECT_LE(runsBefore, static_cast<int>(limits.requestsInFlight)) << "requests taken from the greedy socket";
  // Once it reads, every answer comes, in order.
  for (int i = 0; i < asked; ++i) {
    const json answer = greedy.AnswerOf(1000 + i);
    ASSERT_EQ(answer["value"]["value"].get<std::string>().size(), 4u << 20);
  }
}

TEST_F(BridgeServer, ASocketThatNeverSaysHelloIsToldAndClosed) {
  ConnectionLimits limits;
  limits.helloTimeout = std::chrono::milliseconds(300);
  Start(limits);
  Client silent(Port());
  const auto started = std::chrono::steady_clock::now();
  const json error = json::parse(silent.Read());
  EXPECT_EQ(error["code"], "no-hello");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
  EXPECT_THROW(silent.Read(), boost::system::system_error) << "closed";
}

// One raw HTTP exchange: what came back, read until `end` was seen or the
// server closed.
std::string Exchange(uint16_t port, const std::string& request, const char* end) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  boost::system::error_code ec;
  asio::write(socket, asio::buffer(request), ec);
  std::string answer;
  char buffer[4096];
  const size_t endSize = std::strlen(end);
  for (;;) {
    const size_t n = socket.read_some(asio::buffer(buffer), ec);
    const size_t from = answer.size() > endSize ? answer.size() - endSize : 0;
    answer.append(buffer, n);
    if (ec || answer.find(end, from) != std::string::npos) break;
  }
  return answer;
}

// The status of the answer, or 0 when none came.
int StatusOf(uint16_t port, const std::string& request) {
  const std::string answer = Exchange(port, request, "\r\n\r\n");
  if (answer.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
  return std::stoi(answer.substr(9, 3));
}

// The whole answer, up to its JSON body's end.
std::string BodyOf(uint16_t port, const std::string& request) { return Exchange(port, request, "}"); }

// A listening socket of the test's own, outside any io_context, whose one
// accepted connection the server is given, as the bridge's part is given
// those the supervisor's sockets accept.
class PlainListener {
 public:
  PlainListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 4);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~PlainListener() { Close(socket_); }
  uintptr_t AcceptOne() { return static_cast<uintptr_t>(::accept(socket_, nullptr, nullptr)); }
  uint16_t port = 0;

 private:
#ifdef _WIN32
  using Native = SOCKET;
  static void Close(Native s) { ::closesocket(s); }
#else
  using Native = int;
  static void Close(Native s) { ::close(s); }
#endif
  Native socket_;
};

// A page script that accepts the split form gets every synchronous answer
// in it, an error too; any other request gets the JSON alone.
TEST_F(BridgeServer, ASynchronousCallIsAnsweredInTheFormItsRequestAccepts) {
  Start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Port()) + "\r\nOrigin: " + kOrigin + "\r\n";
  const auto post = [&](const std::string& accept, const std::string& body) {
    // Read to the close: a body in the split form is no one JSON text.
    return Exchange(Port(), "POST /v1/call HTTP/1.1\r\nConnection: close\r\n" + host + accept +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, "\x01");
  };
  const std::string call = R"({"type":"call","id":5,"method":"GetVersion","args":[],"instance":"i1","token":"t"})";
  const std::string json = "Content-Type: application/json; charset=utf-8\r\n";
  const std::string split = "Content-Type: text/x-npvistrel-split; charset=utf-8\r\n";
  const struct {
    const char* accept;
    bool split;
  } table[] = {{"", false},
               {"Accept: */*\r\n", false},
               {"Accept: text/x-npvistrel-split\r\n", true},
               {"Accept: text/html, TEXT/X-NPVISTREL-SPLIT ;q=0.9\r\n", true},
               {"Accept: text/x-npvistrel-splits, text/x-npvistrel\r\n", false}};
  const auto bodyOf = [](const std::string& answer) {
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos)
        << answer.substr(0, 300);
    return body;
  };
  for (const auto& row : table) {
    const std::string answer = post(row.accept, call);
    EXPECT_NE(answer.find(row.split ? split : json), std::string::npos) << row.accept << answer;
    const std::string body = bodyOf(answer);
    EXPECT_EQ(body, row.split ? R"({"events":[],"answer":{"type":"result","id":5,"value":{"type":"string"}}})"
                                "\n3.0.47.0"
                              : R"({"events":[],"answer":{"type":"result","id":5,"value":{"type":"string","value":"3.0.47.0"}}})")
        << row.accept;
    const std::string refused = post(row.accept, "{}");
    EXPECT_EQ(refused.compare(0, 12, "HTTP/1.1 400"), 0) << refused;
    EXPECT_NE(refused.find(row.split ? split : json), std::string::npos) << row.accept << refused;
  }
  // A text of megabytes after the line goes out whole, from where it lies,
  // however many writes it takes.
  const std::string large = post("Accept: text/x-npvistrel-split\r\n",
                                 R"({"type":"call","id":6,"method":"EncodeBase64","args":[],"instance":"i1","token":"t"})");
  EXPECT_TRUE(bodyOf(large) ==
              R"({"events":[],"answer":{"type":"result","id":6,"value":{"type":"string"}}})" "\n" + LargeText());
}

TEST_F(BridgeServer, AConnectionAcceptedElsewhereIsServedAsItsOwn) {
  Start();
  PlainListener elsewhere;
  backend_.port = elsewhere.port;  // the Host the page names is that socket's
  std::thread taking([&] { server_->TakeConnection(elsewhere.AcceptOne(), false); });
  Client page(elsewhere.port);
  taking.join();
  page.Hello();
  page.Send(CallText(1, "GetVersion"));
  EXPECT_EQ(page.AnswerOf(1)["type"], "result");
}

TEST_F(BridgeServer, TheStatusTellsALocalProgramMoreThanAPage) {
  Start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Port()) + "\r\n";
  const std::string local = BodyOf(Port(), "GET /v1/status HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_NE(local.find("\"local\":\"only\""), std::string::npos) << local;
  const std::string page =
      BodyOf(Port(), "GET /v1/status HTTP/1.1\r\n" + host + "Origin: " + kOrigin + "\r\n\r\n");
  EXPECT_NE(page.find("\"versions\":[1]"), std::string::npos) << page;
  EXPECT_EQ(page.find("\"local\""), std::string::npos) << page;
  // Without an Origin nothing else is taken: not a socket, not a call.
  EXPECT_EQ(StatusOf(Port(), "POST /v1/call HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}"), 403);
  EXPECT_EQ(StatusOf(Port(), "GET /v1/status HTTP/1.1\r\nHost: evil.example:" + std::to_string(Port()) + "\r\n\r\n"),
            403);
}

TEST_F(BridgeServer, HttpThatCannotBeReadGetsItsStatus) {
  Start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Port()) + "\r\nOrigin: " + kOrigin + "\r\n";
  std::string manyHeaders;
  for (int i = 0; i < 10000; ++i) manyHeaders += "X-" + std::to_string(i) + ": y\r\n";
  const struct {
    const char* what;
    std::string request;
    int status;
  } table[] = {
      {"a status request", "GET /v1/status HTTP/1.1\r\n" + host + "\r\n", 200},
      {"a Content-Length over the limit",
       "POST /v1/call HTTP/1.1\r\n" + host + "Content-Length: 999999999\r\n\r\n", 413},
      {"two Content-Lengths", "POST /v1/call HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nab", 400},
      {"the same Content-Length twice",
       "POST /v1/call HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab", 400},
      {"Content-Length with Transfer-Encoding",
       "POST /v1/call HTTP/1.1\r\n" + host + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\nab", 400},
      {"a 100 KB header", "GET /v1/status HTTP/1.1\r\n" + host + "X-Big: " + std::string(100000, 'a') + "\r\n\r\n", 431},
      {"10,000 headers", "GET /v1/status HTTP/1.1\r\n" + host + manyHeaders + "\r\n", 431},
      {"no request line", "GARBAGE\r\n\r\n", 400},
      {"a refused origin", "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port()) +
                               "\r\nOrigin: https://evil.example\r\n\r\n", 403},
  };
  for (const auto& row : table) EXPECT_EQ(StatusOf(Port(), row.request), row.status) << row.what;
}

TEST_F(BridgeServer, RefusedOriginsFillNeitherMemoryNorLog) {
  Start();
  for (int i = 0; i < 256 + 1000; ++i) {
    const std::string request = "GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port()) +
                                "\r\nOrigin: https://o" + std::to_string(i) + ".example\r\n\r\n";
    ASSERT_EQ(StatusOf(Port(), request), 403);
  }
  server_->Stop();
  network_.join();
  // 256 told one by one, then the count at 1, 10, 100 and 1000 further ones.
  EXPECT_EQ(backend_.log.size(), 256u + 4u);
  EXPECT_NE(backend_.log.back().find("1000 further refusals"), std::string::npos) << backend_.log.back();
}

#ifdef _WIN32
// The browser extension's relay, as the test plays it: frames written and
// read on the bridge's pipe, synchronously.
class PipeClient {
 public:
  explicit PipeClient(const std::wstring& name) {
    for (int attempt = 0; attempt < 100 && pipe_ == INVALID_HANDLE_VALUE; ++attempt) {
      pipe_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe_ == INVALID_HANDLE_VALUE) Sleep(20);  // the server makes its first instance
    }
  }
  ~PipeClient() { Close(); }
  bool Connected() const { return pipe_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }
  void Write(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  void Send(pipe::FrameKind kind, const std::string& payload) { Write(pipe::FormatFrame(kind, payload)); }
  // The next frame; false when the pipe ended first.
  bool Next(pipe::FrameKind* kind, std::string* payload) {
    for (;;) {
      while (used_ < have_) {
        size_t taken = 0;
        const auto status = reader_.Add(buffer_ + used_, have_ - used_, &taken);
        used_ += taken;
        if (status == pipe::FrameReader::Status::Malformed) return false;
        if (status == pipe::FrameReader::Status::Frame) {
          *kind = reader_.Kind();
          *payload = reader_.Payload();
          return true;
        }
      }
      DWORD read = 0;
      if (!ReadFile(pipe_, buffer_, sizeof(buffer_), &read, nullptr) || read == 0) return false;
      have_ = read;
      used_ = 0;
    }
  }
  // Text frames until the answer `id`, counting the binary ones.
  json AnswerOf(uint32_t id, std::vector<std::string>* frames = nullptr) {
    pipe::FrameKind kind;
    std::string payload;
    while (Next(&kind, &payload)) {
      if (kind == pipe::FrameKind::Binary) {
        if (frames != nullptr) frames->push_back(payload);
        continue;
      }
      if (kind != pipe::FrameKind::Text) return json{{"frame", static_cast<int>(kind)}, {"payload", payload}};
      const json parsed = json::parse(payload);
      if (parsed.value("id", json()) == id) return parsed;
    }
    return json{{"ended", true}};
  }

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  pipe::FrameReader reader_;
  char buffer_[65536];
  size_t have_ = 0, used_ = 0;
};

std::wstring TestPipeName() {
  static int count = 0;
  return L"\\\\.\\pipe\\npvistrel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
}

TEST_F(BridgeServer, ThePipeServesARelayAsThePortServesASocket) {
  Start();
  const std::wstring name = TestPipeName();
  server_->ServePipe(name);
  PipeClient relay(name);
  ASSERT_TRUE(relay.Connected());
  relay.Send(pipe::FrameKind::Open, std::string(R"({"origin":")") + kOrigin + "\"}");
  relay.Send(pipe::FrameKind::Text, R"({"type":"hello","versions":[1]})");
  pipe::FrameKind kind;
  std::string payload;
  ASSERT_TRUE(relay.Next(&kind, &payload));
  EXPECT_EQ(json::parse(payload)["type"], "hello");
  EXPECT_EQ(json::parse(payload)["origin"], kOrigin) << "the origin of the open frame";
  // A 4 MiB answer whole, frames whole, a second relay beside the first.
  relay.Send(pipe::FrameKind::Text, CallText(1, "EncodeBase64"));
  EXPECT_EQ(relay.AnswerOf(1)["value"]["value"].get<std::string>().size(), 4u << 20);
  relay.Send(pipe::FrameKind::Text, R"({"type":"watch","id":2,"video":true})");
  std::vector<std::string> frames;
  relay.AnswerOf(2, &frames);
  PipeClient other(name);
  ASSERT_TRUE(other.Connected());
  other.Send(pipe::FrameKind::Open, std::string(R"({"origin":")") + kOrigin + "\"}");
  other.Send(pipe::FrameKind::Text, R"({"type":"hello","versions":[1]})");
  ASSERT_TRUE(other.Next(&kind, &payload));
  EXPECT_EQ(json::parse(payload)["type"], "hello");
  for (uint32_t id = 3; id < 40; ++id) {
    relay.Send(pipe::FrameKind::Text, CallText(id, "ReadIDCard"));
    ASSERT_EQ(relay.AnswerOf(id, &frames)["type"], "result");
  }
  ASSERT_FALSE(frames.empty());
  for (const std::string& frame : frames) ASSERT_TRUE(IsWholeFrame(frame));
  // The relay that goes takes its instance with it.
  const int closesBefore = backend_.closes;
  relay.Close();
  for (int i = 0; i < 200 && backend_.closes == closesBefore; ++i) Sleep(10);
  EXPECT_EQ(backend_.closes, closesBefore + 1);
}

TEST_F(BridgeServer, ARelayThatBreaksTheRulesIsToldWhyAndClosed) {
  ConnectionLimits limits;
  limits.helloTimeout = std::chrono::milliseconds(500);
  Start(limits);
  const std::wstring name = TestPipeName();
  server_->ServePipe(name);
  const struct {
    const char* what;
    std::string bytes;
    const char* error;  // the code of an error message before the close, or null
    int close;          // the close frame's code
  } table[] = {
      {"a text before the open frame", pipe::FormatFrame(pipe::FrameKind::Text, R"({"type":"hello","versions":[1]})"),
       nullptr, 1002},
      {"an open frame without an origin", pipe::FormatFrame(pipe::FrameKind::Open, R"({"page":"x"})"), nullptr, 1002},
      {"an origin the site lock refuses", pipe::FormatFrame(pipe::FrameKind::Open, R"({"origin":"https://evil.example"})"),
       "forbidden", 1008},
      {"a frame of no kind", std::string("\x03\x00\x00\x00\x09" "ab", 7), nullptr, 1002},
      {"a second open frame",
       pipe::FormatFrame(pipe::FrameKind::Open, std::string(R"({"origin":")") + kOrigin + "\"}") +
           pipe::FormatFrame(pipe::FrameKind::Open, std::string(R"({"origin":")") + kOrigin + "\"}"),
       nullptr, 1002},
      {"no hello in time", pipe::FormatFrame(pipe::FrameKind::Open, std::string(R"({"origin":")") + kOrigin + "\"}"),
       "no-hello", 1008},
  };
  for (const auto& row : table) {
    PipeClient relay(name);
    ASSERT_TRUE(relay.Connected()) << row.what;
    relay.Write(row.bytes);
    pipe::FrameKind kind;
    std::string payload;
    ASSERT_TRUE(relay.Next(&kind, &payload)) << row.what;
    if (row.error != nullptr) {
      ASSERT_EQ(kind, pipe::FrameKind::Text) << row.what;
      EXPECT_EQ(json::parse(payload)["code"], row.error) << row.what;
      ASSERT_TRUE(relay.Next(&kind, &payload)) << row.what;
    }
    ASSERT_EQ(kind, pipe::FrameKind::Close) << row.what << ": " << payload;
    EXPECT_EQ(json::parse(payload)["code"], row.close) << row.what;
    EXPECT_FALSE(relay.Next(&kind, &payload)) << row.what << ": the pipe ends after the close";
  }
}
#endif

}  // namespace
}  // namespace net
}  // namespace bridge
