// The plug-in as a page holds it: the library loaded and initialised by our
// browser host, a page with the event functions, one instance with a real
// window, and its scriptable object, on which page statements run.
//
// Every NPAPI reference and block the console takes lives here: the
// scriptable object's reference (released by Close), each call's argument
// values (the statement's own texts) and each result (released before Run
// returns, after it was copied into a ScriptValue).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Browser.h"
#include "host/InstanceHost.h"
#include "host/Page.h"
#include "host/PluginModule.h"
#include "tools/console/PageEvents.h"
#include "tools/console/ScriptValue.h"
#include "tools/console/Statement.h"

namespace console {

struct StatementOutcome {
  bool ok = false;    // false: the page's script would get an error
  std::string error;  // what failed, when not ok
  ScriptValue value;  // the statement's value, when ok
};

class PluginSession {
 public:
  PluginSession() = default;
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Loads the library and creates the instance with a width by height window.
  // pageAddress: the page's location, whose origin the plug-in learns.
  bool Open(const std::wstring& pluginPath, int width, int height, std::string* error,
            const std::string& pageAddress = "http://localhost/");
  bool IsOpen() const { return object_ != nullptr; }

  StatementOutcome Run(const Statement& statement);

  // Handles every window message waiting for the console's thread.
  static void PumpMessages();
  // The page events raised since the last call, formatted, oldest first.
  std::vector<std::string> TakeNewEvents();

  HWND PluginWindow() const;
  const host::PluginVersionInfo& VersionInfo() const { return module_.VersionInfo(); }

  // Destroys the instance and the page and shuts the library down; returns
  // what the browser found leaked or released twice (empty when all is well).
  std::string Close();

 private:
  host::Browser browser_;
  host::PluginModule module_;
  std::unique_ptr<host::Page> page_;
  std::unique_ptr<host::InstanceHost> instance_;
  NPObject* object_ = nullptr;  // the reference NPP_GetValue handed over
  bool initialized_ = false;    // NP_Initialize succeeded: NP_Shutdown is due
  PageEvents events_;
};

}  // namespace console
