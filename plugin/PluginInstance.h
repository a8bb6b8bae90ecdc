// The per-instance record and the process-wide instance state.
#pragma once

#include <windows.h>

#include "npapi/NpFunctions.h"

struct PluginInstance {
  NPP npp = nullptr;  // the instance this record belongs to; page events go to its page
  HWND pluginWindow = nullptr;
  bool windowTaken = false;
  NPObject* scriptableObject = nullptr;  // the record's own reference
  // What the take-over replaced, put back at hand-back; a null procedure
  // means that this record did not take the window over.
  WNDPROC savedWindowProc = nullptr;
  LONG_PTR savedUserData = 0;
  // Whether the page's CatchInitFinishedMessage has been called.
  bool initFinishedFired = false;
  // Whether the log has been told that the browser gave no usable window.
  bool noWindowNoticeWritten = false;
};

// The instance most recently passed to NPP_New while it lives; null once it
// has been destroyed.
extern NPP currentInstance;

// The start-up self-test of the scripting bridge (plugin/StartupSelfTest.cpp);
// it reports only by its printed messages.
void RunStartupSelfTest(NPP instance);
