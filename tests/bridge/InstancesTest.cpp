// The bridge's instances through the real npVistrel.dll: every request's
// answer as the page sees it, and the host's counts back where they started
// once the instances are gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/Instances.h"
#include "bridge/NetworkKeeper.h"
#include "bridge/PageInstance.h"
#include "bridge/PluginProcess.h"
#include "bridge/Protocol.h"
#include "host/SimulatorControls.h"
#include "policy/AskDialog.h"
#include "policy/SiteLock.h"
#include "tests/support/ScratchRegistry.h"

namespace bridge {
namespace {

using nlohmann::json;

std::wstring PluginPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + L"npVistrel.dll";
}

// The messages an instance sent, in order, answers and events alike.
class RecordingOutbox : public net::Outbox {
 public:
  void SendAnswer(std::string message) override {
    texts.push_back(json::parse(message));
    ++answers;
  }
  void SendEvent(std::string message) override { texts.push_back(json::parse(message)); }
  bool ReserveFrame() override { return true; }
  void SendFrame(std::string message) override { frames.push_back(std::move(message)); }
  void CancelFrame() override {}
  void Finish() override { finished = true; }
  std::vector<json> texts;
  bool finished = false;
  std::vector<std::string> frames;
  size_t answers = 0;
};

class BridgeInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(process_.Load(PluginPath(), &error)) << error;
    ASSERT_TRUE(thread_.Create());
    objectsBefore_ = process_.browser().LiveObjectCount();
    blocksBefore_ = process_.browser().OutstandingBlocks();
  }
  void ExpectNothingLeft() {
    host::Browser& b = process_.browser();
    EXPECT_EQ(b.LiveObjectCount(), objectsBefore_) << b.Problems();
    EXPECT_EQ(b.OutstandingBlocks(), blocksBefore_) << b.Problems();
    EXPECT_EQ(b.BadReleases(), 0u);
    EXPECT_EQ(b.BadFrees(), 0u);
    EXPECT_EQ(b.StaleInstanceCalls(), 0u);
  }
  static Request Parsed(const std::string& text) {
    Request r;
    ProtocolError e;
    EXPECT_TRUE(ParseRequest(text, &r, &e)) << text << ": " << e.message;
    return r;
  }

  PluginProcess process_;
  WindowThread thread_;
  BridgeLog log_{BridgeLog::DefaultFolder()};
  size_t objectsBefore_ = 0, blocksBefore_ = 0;
};

TEST_F(BridgeInstances, AnswersAsThePageSeesThem) {
  {
    Instances instances(process_, thread_, log_, 8);
    auto outbox = std::make_shared<RecordingOutbox>();
    ASSERT_TRUE(instances.Open("i1", "http://localhost:8000", 640, 480, outbox));
    ASSERT_GE(outbox->texts.size(), 1u);
    EXPECT_EQ(outbox->texts[0]["type"], "hello");  // the hello before any event
    EXPECT_EQ(outbox->texts[0]["plugin"]["version"], "3.0.47.0");
    const struct {
      const char* request;
      const char* type;   // result or exception
      const char* value;  // the typed value's JSON, for results
    } table[] = {
        {R"({"type":"call","id":1,"method":"InitDevice"})", "result", R"({"type":"int32","value":0})"},
        {R"({"type":"call","id":2,"method":"GetVersion"})", "result", R"({"type":"string","value":"3.0.47.0"})"},
        {R"({"type":"call","id":3,"method":"StartDevice","args":[0]})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":4,"method":"StartDevice","args":[{"type":"object"}]})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":5,"method":"StartDevice"})", "result", R"({"type":"int32","value":-4})"},
        {R"({"type":"call","id":6,"method":"ReleaseDevice"})", "result", R"({"type":"undefined"})"},
        {R"({"type":"call","id":7,"method":"NoSuchMethod"})", "exception", nullptr},
        {R"({"type":"call","id":8,"method":"foo","args":[1,"x",null]})", "result", R"({"type":"undefined"})"},
        {R"({"type":"get","id":9,"property":"nothing"})", "result", R"({"type":"undefined"})"},
        {R"({"type":"get","id":10,"property":"PluginType"})", "result", R"({"type":"object"})"},
        {R"({"type":"set","id":11,"property":"PluginType","value":1})", "exception", nullptr},
        {R"({"type":"callDefault","id":12})", "result", R"({"type":"string","value":"default method return val"})"},
    };
    for (const auto& row : table) {
      outbox->texts.clear();
      instances.Run("i1", Parsed(row.request), outbox);
      ASSERT_FALSE(outbox->texts.empty()) << row.request;
      const json& answer = outbox->texts.back();
      EXPECT_EQ(answer["type"], row.type) << row.request;
      EXPECT_EQ(answer["id"], json::parse(row.request)["id"]) << row.request;
      if (row.value != nullptr) EXPECT_EQ(answer["value"], json::parse(row.value)) << row.request;
      else EXPECT_FALSE(answer["message"].get<std::string>().empty());
    }
    // A call on an instance that is gone, or of another page, reaches
    // nothing, and is answered so.
    SyncCall stranger;
    stranger.instance = "i1";
    stranger.token = "not-the-token";
    stranger.request = Parsed(R"({"type":"call","id":20,"method":"GetVersion"})");
    EXPECT_EQ(json::parse(instances.RunSync(stranger, "http://localhost:8000").Whole())["answer"]["code"], "forbidden");
    instances.Close("i1", outbox);
    outbox->texts.clear();
    instances.Run("i1", Parsed(R"({"type":"call","id":21,"method":"GetVersion"})"), outbox);
    ASSERT_EQ(outbox->texts.size(), 1u);
    EXPECT_EQ(outbox->texts[0]["code"], "no-instance");
    EXPECT_EQ(outbox->texts[0]["id"], 21);
  }
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, SynchronousCallsCarryTheirEventsAndOnlyForTheirPage) {
  {
    Instances instances(process_, thread_, log_, 8);
    auto outbox = std::make_shared<RecordingOutbox>();
    ASSERT_TRUE(instances.Open("i1", "http://localhost:8000", 640, 480, outbox));
    const std::string token = outbox->texts[0]["token"];
    SyncCall call;
    call.instance = "i1";
    call.token = token;
    call.request = Parsed(R"({"type":"call","id":1,"method":"InitDevice"})");
    EXPECT_EQ(json::parse(instances.RunSync(call, "http://localhost:8000").Whole())["answer"]["value"]["value"], 0);
    // The right token from another origin is refused too.
    EXPECT_EQ(json::parse(instances.RunSync(call, "http://127.0.0.1:9").Whole())["answer"]["code"], "forbidden");
    call.request = Parsed(R"({"type":"call","id":2,"method":"StartDevice","args":["0"]})");
    instances.RunSync(call, "http://localhost:8000");
    outbox->texts.clear();
    instances.Run("i1", Parsed(R"({"type":"simulate","id":3,"button":4})"), outbox);
    ASSERT_EQ(outbox->texts.size(), 2u);
    EXPECT_EQ(outbox->texts[0]["name"], "CatchButtonMessage");  // before the answer
    EXPECT_EQ(outbox->texts[0]["args"][0]["value"], 4);
    EXPECT_EQ(outbox->texts[1]["id"], 3);
    instances.Run("i1", Parsed(R"({"type":"call","id":4,"method":"StopDevice","args":["0"]})"), outbox);
    instances.Run("i1", Parsed(R"({"type":"call","id":5,"method":"ReleaseDevice"})"), outbox);
  }
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, EightInstancesComeAndGoWithoutLeaks) {
  {
    Instances instances(process_, thread_, log_, 8);
    std::vector<std::shared_ptr<RecordingOutbox>> outboxes;
    for (int i = 0; i < 8; ++i) {
      outboxes.push_back(std::make_shared<RecordingOutbox>());
      ASSERT_TRUE(instances.Open("i" + std::to_string(i), "http://localhost:1", 320, 240, outboxes.back()));
      instances.Run("i" + std::to_string(i), Parsed(R"({"type":"get","id":1,"property":"PluginType"})"), outboxes.back());
    }
    EXPECT_EQ(instances.Count(), 8u);
    for (int i = 0; i < 8; i += 2) instances.Close("i" + std::to_string(i), outboxes[i]);
    EXPECT_EQ(instances.Count(), 4u);
  }  // the others go with the table
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, ASynchronousHelloIsTakenOverByItsOwnSocketOnly) {
  {
    Instances instances(process_, thread_, log_, 8);
    const std::string origin = "http://localhost:8000";
    const json opened = json::parse(instances.OpenSync("i1", origin, 640, 480));
    ASSERT_EQ(opened["answer"]["type"], "hello") << opened.dump();
    EXPECT_EQ(opened["answer"]["instance"], "i1");
    EXPECT_EQ(opened["events"][0]["name"], "CatchInitFinishedMessage");  // the first paint
    const std::string token = opened["answer"]["token"];
    // Synchronous calls work before any socket has it.
    SyncCall call;
    call.instance = "i1";
    call.token = token;
    for (const char* request : {R"({"type":"call","id":1,"method":"InitDevice"})",
                                R"({"type":"call","id":2,"method":"StartDevice","args":["0"]})"}) {
      call.request = Parsed(request);
      EXPECT_EQ(json::parse(instances.RunSync(call, origin).Whole())["answer"]["value"]["value"], 0) << request;
    }
    // An event raised meanwhile waits for the socket.
    host::SimulatorControls controls;
    std::string error;
    ASSERT_TRUE(controls.PressButton(7, &error)) << error;

    const struct {
      const char* what;
      const char* token;
      const char* origin;
    } strangers[] = {{"a wrong token", "guessed", "http://localhost:8000"},
                     {"another origin", nullptr, "http://127.0.0.1:9"}};
    for (const auto& s : strangers) {
      auto stranger = std::make_shared<RecordingOutbox>();
      instances.Adopt("i1", s.token ? s.token : token, s.origin, stranger);
      ASSERT_EQ(stranger->texts.size(), 1u) << s.what;
      EXPECT_EQ(stranger->texts[0]["code"], "forbidden") << s.what;
      EXPECT_TRUE(stranger->finished) << s.what;
      // Its close and its calls reach nothing of the instance's.
      instances.Close("i1", stranger);
      instances.Run("i1", Parsed(R"({"type":"call","id":3,"method":"GetVersion"})"), stranger);
      EXPECT_EQ(stranger->texts.back()["code"], "forbidden") << s.what;
    }
    auto owner = std::make_shared<RecordingOutbox>();
    instances.Adopt("i1", token, origin, owner);
    ASSERT_EQ(owner->texts.size(), 2u);
    EXPECT_EQ(owner->texts[0]["type"], "hello");
    EXPECT_EQ(owner->texts[0]["token"], token);
    EXPECT_EQ(owner->texts[1]["name"], "CatchButtonMessage");
    EXPECT_EQ(owner->texts[1]["args"][0]["value"], 7);
    // Taken: no second socket, and the deadline of a sync hello no longer applies.
    auto late = std::make_shared<RecordingOutbox>();
    instances.Adopt("i1", token, origin, late);
    EXPECT_EQ(late->texts[0]["code"], "forbidden");
    instances.Close("i1", nullptr);
    EXPECT_EQ(instances.Count(), 1u);
    instances.Run("i1", Parsed(R"({"type":"call","id":4,"method":"ReleaseDevice"})"), owner);
    EXPECT_EQ(owner->texts.back()["id"], 4);
    instances.Close("i1", owner);
    EXPECT_EQ(instances.Count(), 0u);

    // One that no socket takes goes at its deadline; then it cannot be taken.
    json second = json::parse(instances.OpenSync("i2", origin, 320, 240));
    instances.Close("i2", nullptr);
    EXPECT_EQ(instances.Count(), 0u);
    auto tooLate = std::make_shared<RecordingOutbox>();
    instances.Adopt("i2", second["answer"]["token"], origin, tooLate);
    EXPECT_EQ(tooLate->texts[0]["code"], "no-instance");
  }
  ExpectNothingLeft();
}

TEST_F(BridgeInstances, PagesBeyondTheMostAllowedAreToldTheBridgeIsBusy) {
  {
    Instances instances(process_, thread_, log_, 2);
    std::vector<std::shared_ptr<RecordingOutbox>> outboxes;
    for (int i = 0; i < 3; ++i) {
      outboxes.push_back(std::make_shared<RecordingOutbox>());
      instances.Open("i" + std::to_string(i), "http://localhost:1", 320, 240, outboxes.back());
    }
    EXPECT_EQ(outboxes[1]->texts[0]["type"], "hello");
    const json& busy = outboxes[2]->texts[0];
    EXPECT_EQ(busy["code"], "busy");
    EXPECT_EQ(busy["limit"], 2);
    EXPECT_TRUE(outboxes[2]->finished);
    EXPECT_FALSE(outboxes[1]->finished);
    EXPECT_EQ(json::parse(instances.OpenSync("i3", "http://localhost:1", 320, 240))["answer"]["code"], "busy");
    EXPECT_EQ(instances.Count(), 2u);
    instances.Close("i0", outboxes[0]);
    EXPECT_EQ(json::parse(instances.OpenSync("i4", "http://localhost:1", 320, 240))["answer"]["type"], "hello");
  }
  ExpectNothingLeft();
}

// The site lock's question of this process, or null; and how many are open.
int OwnQuestions(HWND* first) {
  int count = 0;
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, policy::kAskDialogTitle); w != nullptr;
       w = FindWindowExW(nullptr, w, nullptr, policy::kAskDialogTitle)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(w)) continue;
    if (count++ == 0 && first != nullptr) *first = w;
  }
  return count;
}

// Waits up to 20 s for `holds`, from the test's driving thread.
template <typename Holds>
bool Eventually(Holds&& holds) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20))
    if (holds()) return true;
  return false;
}

// Frames come from the encoding thread: they are kept under a lock.
class FrameSizes : public RecordingOutbox {
 public:
  void SendFrame(std::string message) override {
    const uint32_t length = static_cast<uint8_t>(message[0]) | static_cast<uint8_t>(message[1]) << 8 |
                            static_cast<uint8_t>(message[2]) << 16 | static_cast<uint32_t>(message[3]) << 24;
    const json header = json::parse(message.substr(4, length));
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back({header["drawnAt"].get<double>(), header["width"].get<int>(), header["height"].get<int>()});
  }
  // The size of the first frame read from the window later than `after`
  // (the bridge's clock); 0 by 0 when none came.
  std::pair<int, int> After(double after) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(20)) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Frame& frame : frames_)
        if (frame.drawnAt > after) return {frame.width, frame.height};
    }
    return {0, 0};
  }

 private:
  struct Frame {
    double drawnAt;
    int width, height;
  };
  std::mutex mutex_;
  std::vector<Frame> frames_;
};

TEST_F(BridgeInstances, TheVideoIsNeverSentLargerThanTheCameraSees) {
  {
    Instances instances(process_, thread_, log_, 8);
    auto outbox = std::make_shared<FrameSizes>();
    std::pair<int, int> unknown, offered, set, refused;
    std::thread driver([&] {
      // Runs a request on the window thread, and gives the size of the
      // first frame read after it.
      const auto sizeAfter = [&](const char* request) {
        const Request parsed = Parsed(request);
        auto ran = std::make_shared<std::atomic<double>>(0);
        thread_.Post("v", [&instances, outbox, parsed, ran] {
          instances.Run("v", parsed, outbox);
          *ran = NowMilliseconds() + 1;  // a frame of the same millisecond may be older
        });
        for (DWORD start = GetTickCount(); *ran == 0 && GetTickCount() - start < 20000;) Sleep(5);
        return outbox->After(*ran == 0 ? 1e300 : ran->load());
      };
      thread_.Post("v", [&] { instances.Open("v", "http://localhost:8000", 4000, 2000, outbox); });
      const Request init = Parsed(R"({"type":"call","id":1,"method":"InitDevice"})");
      thread_.Post("v", [&instances, outbox, init] { instances.Run("v", init, outbox); });
      unknown = sizeAfter(R"({"type":"watch","id":2,"video":true})");
      offered = sizeAfter(R"({"type":"call","id":3,"method":"GetResolution","args":["0"]})");
      set = sizeAfter(R"({"type":"call","id":4,"method":"SetResolution","args":["0","640","480"]})");
      refused = sizeAfter(R"({"type":"call","id":5,"method":"SetResolution","args":["0","3000","2000"]})");
      thread_.Quit(0);
    });
    thread_.RunMessageLoop();
    driver.join();
    EXPECT_EQ(unknown, std::make_pair(4000, 2000)) << "nothing known: the window's size";
    EXPECT_EQ(offered, std::make_pair(2592, 1296)) << "within the largest offered, 2592x1944";
    EXPECT_EQ(set, std::make_pair(640, 320)) << "within the resolution set";
    EXPECT_EQ(refused, set) << "a resolution the camera refused changes nothing";
    instances.CloseAll();
  }
  ExpectNothingLeft();
}

// Pages of an origin the policy asks about, their requests posted as the
// network does, while the test's thread runs the window thread's loop: the
// message loop, or the loop that serves the network too (the bridge's).
class OpenQuestions : public BridgeInstances, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BridgeInstances::SetUp();
    testing_util::ScratchRegistry::SetDword(HKEY_LOCAL_MACHINE, policy::kSettingsKey, L"AskUnlistedOrigins", 1);
  }
  // Runs the window thread's loop while `drive` posts work from a thread of
  // its own; the loop ends when drive returns.
  void Drive(std::function<void()> drive) {
    std::thread driver([this, drive] {
      drive();
      thread_.Quit(0);
    });
    if (GetParam()) {
      boost::asio::io_context io{1};
      NetworkKeeper keeper;
      thread_.RunWithNetwork(keeper, io);
    } else {
      thread_.RunMessageLoop();
    }
    driver.join();
  }
  // The int value of the answer to `id` (the loop is over: read here).
  static int AnswerOf(const RecordingOutbox& outbox, int id) {
    for (const json& m : outbox.texts)
      if (m.value("id", -1) == id && m["type"] == "result") return m["value"]["value"].get<int>();
    return INT32_MIN;
  }
  static std::string Call(int id, const char* method) {
    return std::string(R"({"type":"call","id":)") + std::to_string(id) + R"(,"method":")" + method + "\"}";
  }

  testing_util::ScratchRegistry registry_;
};

TEST_P(OpenQuestions, AQuestionLeftOpenStopsNoOtherPageAndGoesWithItsPage) {
  {
    Instances instances(process_, thread_, log_, 8);
    auto asking = std::make_shared<RecordingOutbox>();
    auto other = std::make_shared<RecordingOutbox>();
    std::atomic<int> otherAnswered{0};
    std::atomic<bool> questionWasOpen{false};
    std::atomic<int> questionsThen{-1};
    Drive([&] {
      thread_.Post("a", [&] { instances.Open("a", "https://unlisted.example", 640, 480, asking); });
      thread_.Post("b", [&] { instances.Open("b", "http://localhost:8080", 640, 480, other); });
      thread_.Post("a", [&] { instances.Run("a", Parsed(Call(1, "InitDevice")), asking); });
      ASSERT_TRUE(Eventually([] { return OwnQuestions(nullptr) == 1; })) << "the question for a";
      // The other page is answered while the question stays open.
      const Request init = Parsed(Call(2, "InitDevice"));
      const Request version = Parsed(Call(3, "GetVersion"));
      thread_.Post("b", [&, init] { instances.Run("b", init, other); ++otherAnswered; });
      thread_.Post("b", [&, version] {
        instances.Run("b", version, other);
        ++otherAnswered;
        questionsThen = OwnQuestions(nullptr);
        questionWasOpen = questionsThen == 1;
      });
      ASSERT_TRUE(Eventually([&] { return otherAnswered == 2; })) << "the other page waited for the question";
      // The asking page goes: its question with it, as the network closes it.
      thread_.Post([&] { instances.DismissQuestions("a", asking); });
      thread_.Post("a", [&] { instances.Close("a", asking); });
      ASSERT_TRUE(Eventually([] { return OwnQuestions(nullptr) == 0; })) << "the question went with its page";
    });
    EXPECT_TRUE(questionWasOpen) << questionsThen << " questions open when the other page was answered";
    EXPECT_EQ(AnswerOf(*other, 2), 0);
    // Not this time: the call that asked is refused as for an unlisted page.
    EXPECT_EQ(AnswerOf(*asking, 1), -6);
    EXPECT_EQ(instances.Count(), 1u);
    instances.CloseAll();
  }
  ExpectNothingLeft();
}

TEST_P(OpenQuestions, PagesOfOneOriginShareItsOneQuestion) {
  {
    Instances instances(process_, thread_, log_, 8);
    auto first = std::make_shared<RecordingOutbox>();
    auto second = std::make_shared<RecordingOutbox>();
    std::atomic<int> questions{0};
    Drive([&] {
      thread_.Post("a", [&] { instances.Open("a", "https://unlisted.example", 640, 480, first); });
      thread_.Post("c", [&] { instances.Open("c", "https://unlisted.example", 640, 480, second); });
      thread_.Post("a", [&] { instances.Run("a", Parsed(Call(1, "InitDevice")), first); });
      ASSERT_TRUE(Eventually([] { return OwnQuestions(nullptr) == 1; }));
      thread_.Post("c", [&] { instances.Run("c", Parsed(Call(1, "InitDevice")), second); });
      Sleep(500);  // the second page's call waits in the first one's question
      HWND dialog = nullptr;
      questions = OwnQuestions(&dialog);
      ASSERT_NE(dialog, nullptr);
      PostMessageW(GetDlgItem(dialog, policy::kAllowOnceButton), BM_CLICK, 0, 0);
      ASSERT_TRUE(Eventually([&] { return OwnQuestions(nullptr) == 0; }));
      Sleep(200);
    });
    EXPECT_EQ(questions, 1) << "one question for the two pages";
    EXPECT_EQ(AnswerOf(*first, 1), 0);
    EXPECT_EQ(AnswerOf(*second, 1), 0);
    instances.CloseAll();
  }
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Loops, OpenQuestions, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ServingTheNetwork" : "MessagesOnly";
                         });

}  // namespace
}  // namespace bridge
