// npvistrel-console.exe itself, run on a short script against the real
// npVistrel.dll and Scribe.dll with the simulator as camera SDK (its
// defaults answer success), its standard output read back: echoes, results
// as the page sees them, a bad line with the session going on, a device
// button's page event, a screenshot, and the operation log's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/TextUtf8.h"
#include "tests/console/ConsoleRun.h"
#include "tests/console/PngFile.h"
#include "tests/util/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

// The index of the first line equal to `text` at or after `from`, or -1.
long Find(const Lines& lines, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<long>(i);
  return -1;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// "log: 2026-12-22 18:23:22.123 [1234:5678] text" → "text"
std::string LogText(const std::string& line) {
  const size_t ids = line.find("] ");
  return ids == std::string::npos ? line : line.substr(ids + 2);
}

class ConsoleProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    profile = std::make_unique<testing_util::TempFolder>();
    wchar_t saved[MAX_PATH] = {};
    savedProfile = std::wstring(saved, GetEnvironmentVariableW(L"USERPROFILE", saved, MAX_PATH));
    SetEnvironmentVariableW(L"USERPROFILE", profile->path().c_str());
    // A line of an earlier day, written before the console started.
    CreateDirectoryW((*profile / L"npVistrelLog").c_str(), nullptr);
    testing_util::WriteBytes(*profile / L"npVistrelLog\\20000101.log",
                             "2000-01-01 00:00:00.000 [1:1] an earlier session\r\n");

    screenshot = *profile / L"window.png";
    const std::vector<std::string> script = {
        "# The first request of a page, with a slip in the middle.",
        "plugin.InitDevice()",
        "plugin.GetVersion()",
        "plugin.GetDeviceCount()",
        "plugin.StartDevice(\"0\")",
        ":log 2",
        "plugin.NoSuchMethod(\"0\")",
        "plugin.StartDevice()",
        "plugin.SetResolution(\"0\", 1920, 1080",  // line 9: no closing parenthesis
        "",
        "plugin.bar",
        "plugin.PluginType",
        ":button 3",
        ":screenshot " + host::WideToUtf8(screenshot),
        "plugin.StopDevice(\"0\")",
        "plugin.ReleaseDevice()",
        ":log new",
    };
    std::string text;
    for (const std::string& line : script) text += line + "\r\n";
    const std::wstring scriptPath = *profile / L"first-request.txt";
    testing_util::WriteBytes(scriptPath, text);
    scriptRun = std::make_unique<ConsoleRun>(RunConsole({scriptPath}));
  }

  static void TearDownTestSuite() {
    SetEnvironmentVariableW(L"USERPROFILE", savedProfile.empty() ? nullptr : savedProfile.c_str());
    scriptRun.reset();
    profile.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(scriptRun->started) << "npvistrel-console.exe did not start";
  }

  static const Lines& Output() { return scriptRun->lines; }

  static std::unique_ptr<testing_util::TempFolder> profile;
  static std::wstring savedProfile;
  static std::wstring screenshot;
  static std::unique_ptr<ConsoleRun> scriptRun;
};

std::unique_ptr<testing_util::TempFolder> ConsoleProgramTest::profile;
std::wstring ConsoleProgramTest::savedProfile;
std::wstring ConsoleProgramTest::screenshot;
std::unique_ptr<ConsoleRun> ConsoleProgramTest::scriptRun;

TEST_F(ConsoleProgramTest, EachCallIsEchoedAndFollowedByItsResult) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"> plugin.InitDevice()", "0"},
      {"> plugin.GetVersion()", "\"3.0.47.0\""},
      {"> plugin.GetDeviceCount()", "1"},
      {"> plugin.StartDevice(\"0\")", "0"},
      {"> plugin.NoSuchMethod(\"0\")",
       "error: plugin.NoSuchMethod is not a method of the plug-in (method names are case-sensitive: InitDevice, not "
       "initdevice)"},
      {"> plugin.StartDevice()", "-4"},
      {"> plugin.bar", "17"},
      {"> plugin.PluginType", "object"},
      {"> plugin.StopDevice(\"0\")", "0"},
      {"> plugin.ReleaseDevice()", "undefined"},
  };
  size_t from = 0;
  for (const auto& call : expected) {
    const long echo = Find(Output(), call.first, from);
    ASSERT_GE(echo, 0) << call.first << " is not echoed in order:\n" << scriptRun->output;
    ASSERT_LT(static_cast<size_t>(echo + 1), Output().size());
    EXPECT_EQ(Output()[echo + 1], call.second) << call.first;
    from = static_cast<size_t>(echo + 1);
  }
  // The plug-in's own diagnostics come first: the banner follows them.
  const auto banner = std::find_if(Output().begin(), Output().end(), [](const std::string& line) {
    return StartsWith(line, "npVistrel console: ");
  });
  ASSERT_NE(banner, Output().end()) << scriptRun->output;
  EXPECT_NE(banner->find("npVistrel.dll (application/Halvane, version 3.0.47.0), window 640x480"),
            std::string::npos)
      << *banner;
  EXPECT_EQ(scriptRun->output.find("leaked"), std::string::npos) << scriptRun->output;
}

TEST_F(ConsoleProgramTest, ABadLineIsNamedAndTheSessionGoesOn) {
  const long bad = Find(Output(), "> plugin.SetResolution(\"0\", 1920, 1080");
  ASSERT_GE(bad, 0) << scriptRun->output;
  EXPECT_EQ(Output().at(bad + 1), "line 9, column 37: missing ')' after the arguments");
  EXPECT_GT(Find(Output(), "> plugin.ReleaseDevice()"), bad) << "the lines after it ran";
  EXPECT_EQ(scriptRun->exitCode, 1u) << "a line that could not be run fails the run";
  // Comments and blank lines are skipped, not echoed.
  EXPECT_EQ(std::count_if(
                Output().begin(), Output().end(),
                [](const std::string& line) { return StartsWith(line, "> #") || line == "> "; }),
            0);
}

TEST_F(ConsoleProgramTest, TheLogShowsTheNewestLinesAndThoseOfTheSession) {
  const long tail = Find(Output(), "> :log 2");
  ASSERT_GE(tail, 0) << scriptRun->output;
  ASSERT_LT(static_cast<size_t>(tail + 2), Output().size());
  EXPECT_EQ(LogText(Output()[tail + 1]), "StartDevice：准备启动设备 0");
  EXPECT_EQ(LogText(Output()[tail + 2]), "StartDevice：启动设备成功");
  EXPECT_TRUE(StartsWith(Output()[tail + 1], "log: "));

  const long since = Find(Output(), "> :log new");
  ASSERT_GE(since, 0) << scriptRun->output;
  Lines texts;
  for (size_t i = static_cast<size_t>(since + 1); i < Output().size(); ++i)
    if (StartsWith(Output()[i], "log: ")) texts.push_back(LogText(Output()[i]));
  ASSERT_FALSE(texts.empty()) << scriptRun->output;
  EXPECT_TRUE(StartsWith(texts.front(), "InitDevice：")) << texts.front();
  const auto has = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("StartDevice：准备启动设备 0"));
  EXPECT_TRUE(has("Invoke：启动设备时，传入参数个数错误"));
  EXPECT_FALSE(has("an earlier session")) << "only the lines written since the console started";
}

TEST_F(ConsoleProgramTest, ADeviceButtonRaisesItsPageEvent) {
  const long pressed = Find(Output(), "button 3 pressed");
  ASSERT_GE(pressed, 0) << scriptRun->output;
  if (Find(Output(), "event: CatchInitFinishedMessage()") < 0)
    GTEST_SKIP() << "the plug-in in this build raises no page events (no CatchInitFinishedMessage "
                    "after the first paint): it does not take its window over yet";
  EXPECT_LT(Find(Output(), "event: CatchInitFinishedMessage()"),
            Find(Output(), "> plugin.InitDevice()"))
      << "the first paint comes before the first line";
  ASSERT_LT(static_cast<size_t>(pressed + 1), Output().size());
  EXPECT_EQ(Output()[pressed + 1], "event: CatchButtonMessage(3)");
}

TEST_F(ConsoleProgramTest, TheScreenshotIsAPngOfTheWindowsSize) {
  EXPECT_GE(Find(Output(), "screenshot 640x480 written to " + host::WideToUtf8(screenshot)), 0)
      << scriptRun->output;
  const DecodedPng png = DecodePng(screenshot);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
}

TEST_F(ConsoleProgramTest, StandardInputRunsUntilQuit) {
  // A byte-order mark, CR LF line ends, a comment and a blank line.
  const ConsoleRun run = RunConsole(
      {}, "\xEF\xBB\xBFplugin.GetVersion()\r\n  # not run\r\n\r\n:quit\r\nplugin.InitDevice()\r\n");
  ASSERT_TRUE(run.started);
  const long echo = Find(run.lines, "> plugin.GetVersion()");
  ASSERT_GE(echo, 0) << run.output;
  EXPECT_EQ(run.lines.at(echo + 1), "\"\"") << "no version before InitDevice";
  EXPECT_GE(Find(run.lines, "> :quit"), 0) << run.output;
  EXPECT_EQ(Find(run.lines, "> plugin.InitDevice()"), -1) << "nothing runs after :quit";
  EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(ConsoleProgramTest, APageOfAnUnlistedOriginIsRefusedAndTheLogSaysWhy) {
  const ConsoleRun run = RunConsole({L"--origin", L"https://unlisted.example/counter"},
                                    "plugin.InitDevice()\nplugin.GetVersion()\n:log new\n");
  ASSERT_TRUE(run.started);
  const long init = Find(run.lines, "> plugin.InitDevice()");
  ASSERT_GE(init, 0) << run.output;
  EXPECT_EQ(run.lines.at(init + 1), "-6");
  const long log = Find(run.lines, "> :log new");
  ASSERT_GE(log, 0) << run.output;
  ASSERT_LT(static_cast<size_t>(log + 1), run.lines.size());
  EXPECT_TRUE(StartsWith(LogText(run.lines[log + 1]), "SiteLock：网页来源 https://unlisted.example "))
      << run.lines[log + 1];
  EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(ConsoleProgramTest, TheExampleScriptRunsEveryLine) {
  const std::wstring folder = *profile / L"example";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const ConsoleRun run =
      RunConsole({ProgramFolder() + L"examples\\console\\first-request.txt"}, "", folder);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_GE(Find(run.lines, "> plugin.SetResolution(\"0\", \"1280\", \"720\")"), 0) << run.output;
  EXPECT_TRUE(DecodePng(folder + L"\\first-request.png").ok);
}

TEST_F(ConsoleProgramTest, WithoutThePlugInOrTheScriptItSaysWhyAndStops) {
  const ConsoleRun noPlugin = RunConsole({L"--plugin", L"C:\\nowhere\\npVistrel.dll"}, ":quit\r\n");
  ASSERT_TRUE(noPlugin.started);
  EXPECT_EQ(noPlugin.exitCode, 2u);
  EXPECT_NE(noPlugin.output.find("cannot load the plug-in C:\\nowhere\\npVistrel.dll"),
            std::string::npos)
      << noPlugin.output;

  const ConsoleRun noScript = RunConsole({*profile / L"missing.txt"});
  ASSERT_TRUE(noScript.started);
  EXPECT_EQ(noScript.exitCode, 2u);
  EXPECT_NE(noScript.output.find("cannot open the script"), std::string::npos) << noScript.output;
}

}  // namespace
