// The per-instance record and the process-wide instance state.
#pragma once

#include <windows.h>

#include "npapi/NpFunctions.h"

struct PluginInstance {
  HWND pluginWindow = nullptr;
  bool windowTaken = false;
  NPObject* scriptableObject = nullptr;  // the record's own reference
};

// The instance most recently passed to NPP_New.
extern NPP currentInstance;
// Whether the page's CatchInitFinishedMessage has been called.
extern bool initFinishedFired;

// The start-up self-test of the scripting bridge (plugin/StartupSelfTest.cpp);
// it reports only by its printed messages.
void RunStartupSelfTest(NPP instance);
