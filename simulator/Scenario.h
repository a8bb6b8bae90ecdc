// Scenario files: a demo's or a test's settings for the simulator in one
// text file (the format is in README.md), parsed here.
#pragma once

#include "simulator/Simulator.h"

// Restores the defaults and applies the file on top, keeping the journal
// and the running device. false when the file cannot be read or has an
// error: nothing is changed then, and Qel_GetLastError reports
// kQelSimScenarioInvalid with a text naming the line at fault.
bool LoadScenario(Simulator& simulator, const wchar_t* path);

// The scenario named by the environment variable QELSIM_SCENARIO, if any.
void LoadEnvironmentScenario(Simulator& simulator);
