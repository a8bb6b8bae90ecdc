// The console's own commands and the program's command line, good and bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/console/CommandLine.h"
#include "tools/console/ConsoleCommand.h"

using console::CommandKind;
using console::ParseConsoleCommand;

namespace {

struct GoodCommand {
  const char* line;
  CommandKind kind;
  int32_t number;
  const char* text;
};

TEST(ConsoleCommandTest, ReadsEveryCommand) {
  const std::vector<GoodCommand> cases = {
      {":wait 500", CommandKind::Wait, 500, ""},
      {":wait 0", CommandKind::Wait, 0, ""},
      {": button   3 ", CommandKind::Button, 3, ""},
      {":button -1", CommandKind::Button, -1, ""},
      {":face C:\\my faces\\a.jpg", CommandKind::Face, 0, "C:\\my faces\\a.jpg"},
      {":face \"C:\\my faces\\照片.jpg\"", CommandKind::Face, 0, "C:\\my faces\\照片.jpg"},
      {":liveness 0", CommandKind::Liveness, 0, ""},
      {":screenshot out.png", CommandKind::Screenshot, 0, "out.png"},
      {":log", CommandKind::LogTail, 20, ""},
      {":log 5", CommandKind::LogTail, 5, ""},
      {":log new", CommandKind::LogNew, 0, ""},
      {":doctor", CommandKind::Doctor, 1, ""},
      {":doctor no-device", CommandKind::Doctor, 0, ""},
      {":help", CommandKind::Help, 0, ""},
      {":quit", CommandKind::Quit, 0, ""},
  };
  for (const GoodCommand& c : cases) {
    SCOPED_TRACE(c.line);
    const console::CommandParseResult parsed = ParseConsoleCommand(c.line);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.command.kind, c.kind);
    EXPECT_EQ(parsed.command.number, c.number);
    EXPECT_EQ(parsed.command.text, c.text);
  }
}

TEST(ConsoleCommandTest, RefusesWrongArgumentsAndUnknownCommands) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {":wait", ":wait needs a number of milliseconds"},
      {":wait abc", ":wait needs a number of milliseconds from 0 to 3600000, found 'abc'"},
      {":wait -5", "found '-5'"},
      {":wait 3600001", "found '3600001'"},
      {":button", ":button needs a button code"},
      {":button x", "found 'x'"},
      {":button 3 4", "found '3 4'"},
      {":button 99999999999", "found '99999999999'"},
      {":liveness yes", ":liveness needs a liveness result, found 'yes'"},
      {":face", ":face needs a file path"},
      {":screenshot \"\"", ":screenshot needs a file path"},
      {":log 0", ":log needs a count of lines greater than 0, or new, found '0'"},
      {":log old", "found 'old'"},
      {":quit now", ":quit takes no argument, found 'now'"},
      {":doctor now", ":doctor takes no argument or no-device, found 'now'"},
      {":", "a console command needs a name after ':'"},
      {":jump 3", "unknown console command :jump (:help lists them)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const console::CommandParseResult parsed = ParseConsoleCommand(c.first);
    ASSERT_FALSE(parsed.ok);
    EXPECT_NE(parsed.error.find(c.second), std::string::npos) << parsed.error;
  }
}

TEST(CommandLineTest, ScriptPluginAndStandardInput) {
  struct Case {
    std::vector<std::wstring> args;
    std::wstring plugin, script;
    bool usage;
  };
  const std::vector<Case> cases = {
      {{}, L"", L"", false},
      {{L"first.txt"}, L"", L"first.txt", false},
      {{L"-"}, L"", L"", false},
      {{L"--plugin", L"D:\\npVistrel.dll", L"s.txt"}, L"D:\\npVistrel.dll", L"s.txt", false},
      {{L"s.txt", L"--plugin", L"D:\\x.dll"}, L"D:\\x.dll", L"s.txt", false},
      {{L"--help"}, L"", L"", true},
      {{L"--origin", L"https://a.example", L"s.txt"}, L"", L"s.txt", false},
  };
  for (const Case& c : cases) {
    console::ConsoleOptions options;
    std::string error;
    ASSERT_TRUE(console::ParseCommandLine(c.args, &options, &error)) << error;
    EXPECT_EQ(options.pluginPath, c.plugin);
    EXPECT_EQ(options.scriptPath, c.script);
    EXPECT_EQ(options.showUsage, c.usage);
    EXPECT_EQ(options.pageAddress, c.args.size() > 1 && c.args[0] == L"--origin"
                                       ? "https://a.example"
                                       : "http://localhost/");
  }
  const std::vector<std::pair<std::vector<std::wstring>, const char*>> bad = {
      {{L"--plugin"}, "--plugin needs the path"},
      {{L"--origin"}, "--origin needs the page's address"},
      {{L"a.txt", L"b.txt"}, "b.txt is one too many"},
      {{L"--verbose"}, "unknown option --verbose"},
      {{L"--no-device"}, "--no-device goes with --doctor"},
      {{L"--doctor", L"s.txt"}, "--doctor runs no script"},
      {{L"--doctor", L"--port"}, "--port needs the bridge's port"},
      {{L"--doctor", L"--port", L"0"}, "--port needs the bridge's port"},
      {{L"--doctor", L"--port", L"65536"}, "--port needs the bridge's port"},
      {{L"--doctor", L"--port", L"47815x"}, "--port needs the bridge's port"},
      {{L"--doctor", L"--port", L"-1"}, "--port needs the bridge's port"},
      {{L"--port", L"47815"}, "--port goes with --doctor"},
      {{L"--doctor-device-checks"}, "--doctor-device-checks needs --plugin"},
  };
  for (const auto& b : bad) {
    console::ConsoleOptions options;
    std::string error;
    EXPECT_FALSE(console::ParseCommandLine(b.first, &options, &error));
    EXPECT_NE(error.find(b.second), std::string::npos) << error;
  }
}

TEST(CommandLineTest, DoctorWithAndWithoutTheDevice) {
  const struct {
    std::vector<std::wstring> args;
    bool doctor, device;
    uint16_t port;
    bool child;
  } cases[] = {
      {{}, false, true, 0, false},
      {{L"--doctor"}, true, true, 0, false},
      {{L"--no-device", L"--doctor"}, true, false, 0, false},
      {{L"--doctor", L"--no-device", L"--plugin", L"D:\\x.dll"}, true, false, 0, false},
      {{L"--doctor", L"--port", L"1"}, true, true, 1, false},
      {{L"--port", L"65535", L"--doctor"}, true, true, 65535, false},
      {{L"--doctor-device-checks", L"--plugin", L"D:\\x.dll"}, false, true, 0, true},
  };
  for (const auto& c : cases) {
    console::ConsoleOptions options;
    std::string error;
    ASSERT_TRUE(console::ParseCommandLine(c.args, &options, &error)) << error;
    EXPECT_EQ(options.doctor, c.doctor);
    EXPECT_EQ(options.doctorDevice, c.device);
    EXPECT_EQ(options.bridgePort, c.port);
    EXPECT_EQ(options.doctorDeviceChild, c.child);
  }
}

}  // namespace
