// The doctor's relay check on the build's npvistrel-relay.exe, against a
// bridge's pipe that the test plays (each answer a bridge may give, and
// none), against no pipe at all, and without a relay: the check's line, and
// what the relay was told on the bridge's behalf.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/pipe/PipeFrames.h"
#include "tests/doctor/DoctorFixture.h"
#include "tests/doctor/FakePipeBridge.h"
#include "tools/doctor/RelayChecks.h"

namespace {

using bridge::pipe::FormatFrame;
using bridge::pipe::FrameKind;
using doctor::Finding;
using doctor::Verdict;

std::wstring BuiltRelay() { return doctor_testing::TestProgramFolder() + L"\\npvistrel-relay.exe"; }

// A pipe of this case's own, so that a case's relay never meets another's.
std::wstring CasePipe(const char* name) {
  return doctor_testing::TestPipe() + L"-" + std::wstring(name, name + strlen(name));
}

struct RelayCase {
  const char* name;
  bool pipe;           // a bridge serves the pipe
  std::string answer;  // its frames ("" for none)
  unsigned timeLimitMs;
  Verdict verdict;
  const char* piece;
};

void PrintTo(const RelayCase& c, std::ostream* out) { *out << c.name; }

const std::string kHelloAnswer =
    R"({"type":"hello","version":1,"bridge":"9.8.7.6","plugin":{"version":"9.8.7.5","mimeType":"application/Halvane"}})";

const RelayCase kRelayCases[] = {
    {"Hello", true, FormatFrame(FrameKind::Text, kHelloAnswer), 10000, Verdict::kOk,
     "reaches the bridge over its pipe, for a page of http://localhost: it answered hello, bridge 9.8.7.6, "
     "plug-in 9.8.7.5"},
    // The site lock's refusal comes from the bridge: the way is there.
    {"Forbidden", true,
     FormatFrame(FrameKind::Text, R"({"type":"error","code":"forbidden","id":null,"message":"not listed"})"), 10000,
     Verdict::kOk, "reaches the bridge over its pipe, for a page of http://localhost: it answered the error "
                   "forbidden (not listed)"},
    {"BridgeCloses", true, FormatFrame(FrameKind::Close, R"({"code":1013,"reason":"the bridge is stopping"})"),
     10000, Verdict::kWarning, "does not reach the bridge: the bridge is stopping (close 1013)"},
    {"NoBridge", false, "", 10000, Verdict::kWarning,
     "does not reach the bridge: the npVistrel bridge is not running (there is no pipe \\\\.\\pipe\\"},
    {"BridgeNeverAnswers", true, "", 3000, Verdict::kWarning,
     "gave no answer within 3 s (it was ended): the bridge is restarting (or stuck)"},
    {"BridgeSendsNoFrame", true, std::string("\xFF\xFF\xFF\x7F\x02", 5), 10000, Verdict::kWarning,
     "does not reach the bridge: the npVistrel bridge sent "},
};

class DoctorRelayTest : public ::testing::TestWithParam<RelayCase> {};

TEST_P(DoctorRelayTest, SaysHowFarTheRelayGot) {
  const RelayCase& c = GetParam();
  const std::wstring pipe = CasePipe(c.name);
  std::unique_ptr<doctor_testing::FakePipeBridge> bridge;
  if (c.pipe) {
    bridge = std::make_unique<doctor_testing::FakePipeBridge>(pipe, c.answer);
    ASSERT_TRUE(bridge->Listening());
  }
  std::vector<Finding> findings;
  doctor::CheckRelay(BuiltRelay(), "the build's", pipe, c.timeLimitMs, findings);
  ASSERT_EQ(findings.size(), 1u);
  const Finding& f = findings[0];
  EXPECT_EQ(f.group + "/" + f.check, "extension/relay");
  EXPECT_EQ(f.verdict, c.verdict) << doctor::FindingLine(f);
  EXPECT_NE(f.found.find(c.piece), std::string::npos) << doctor::FindingLine(f);
  EXPECT_EQ(f.todo.empty(), c.verdict == Verdict::kOk) << doctor::FindingLine(f);
  if (bridge != nullptr) {
    // A page of this PC, and its hello, as the extension sends them.
    EXPECT_EQ(bridge->Received(),
              (std::vector<std::string>{"1{\"origin\":\"http://localhost\"}",
                                        "2{\"type\":\"hello\",\"versions\":[1]}"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DoctorRelayTest, ::testing::ValuesIn(kRelayCases),
                         [](const ::testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

// A file in the relay's place that is no program: the relay is broken.
TEST(DoctorRelay, ARelayThatDoesNotStartIsAFault) {
  std::vector<Finding> findings;
  const std::wstring notAProgram = doctor_testing::TestProgramFolder() + L"\\npVistrel.dll";
  doctor::CheckRelay(notAProgram, "given", CasePipe("dll"), 10000, findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].verdict, Verdict::kFault) << doctor::FindingLine(findings[0]);
  EXPECT_NE(findings[0].found.find("npVistrel.dll (given) does not start: "), std::string::npos)
      << doctor::FindingLine(findings[0]);
  EXPECT_NE(findings[0].todo.find("put the package's relay back"), std::string::npos) << findings[0].todo;
}

TEST(DoctorRelay, WithoutARelayTheCheckCannotBeMade) {
  std::vector<Finding> findings;
  const std::wstring missing = doctor_testing::TestProgramFolder() + L"\\gone\\npvistrel-relay.exe";
  doctor::CheckRelay(missing, "beside this program", CasePipe("missing"), 10000, findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].verdict, Verdict::kWarning);
  EXPECT_NE(findings[0].found.find("gone\\npvistrel-relay.exe (beside this program): whether the extension's "
                                   "pages reach the bridge cannot be told"),
            std::string::npos)
      << doctor::FindingLine(findings[0]);
}

}  // namespace
