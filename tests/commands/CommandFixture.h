// A page with one plug-in instance whose scriptable object drives the
// simulated camera SDK, with the user profile in a fresh folder so that the
// operation log can be read back from the files that Scribe.dll wrote.
#pragma once

#include <string>
#include <vector>

#include "host/TextUtf8.h"
#include "simulator/SimulatorControl.h"
#include "tests/plugin/PluginFixture.h"
#include "tests/util/TempFolder.h"

// What the page received from one call.
struct PageResult {
  bool succeeded = false;  // false: the call failed in the page (a script error)
  NPVariantType type = NPVariantType_Void;
  int32_t number = 0;
  std::string text;  // the UTF-8 bytes of a String
};

class CommandTest : public PluginTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // object.<method>(args...) as a page script makes it.
  PageResult Call(const std::string& method, const std::vector<NPVariant>& args = {});
  // Shorthand for calls with string arguments only (UTF-8).
  PageResult CallWithTexts(const std::string& method, const std::vector<std::string>& texts);

  // The texts of the log lines written so far (after time stamp and ids),
  // in order; empty while nothing was logged.
  std::vector<std::wstring> LogLines() const;
  std::wstring LogFolder() const { return profile.path() + L"\\npVistrelLog"; }
  // The simulator's journal lines, and only the lines of one operation.
  static std::vector<std::wstring> Journal();
  static std::vector<std::wstring> JournalOf(const std::wstring& operation);
  // The journal's text of the instance's window handle.
  std::wstring WindowHandleText() const;

  testing_util::TempFolder profile;
  host::InstanceHost* instance = nullptr;
  NPObject* object = nullptr;

 private:
  std::wstring savedProfile_;
};

// The same after a successful InitDevice, so that every step is logged; the
// journal starts empty.
class LoggedCommandTest : public CommandTest {
 protected:
  void SetUp() override;
  // The log lines written after the first `from` lines.
  std::vector<std::wstring> NewLogLines(size_t from) const;
};

using Lines = std::vector<std::wstring>;

using host::Utf8ToWide;
