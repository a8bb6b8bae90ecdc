// The fingerprint reader.
#pragma once

#include "commands/CommandState.h"

// 0 opened, else the SDK's code (logged under the dispatch's name).
int InitFingerRecognizer(CommandState& state);
void ReleaseFingerRecognizer();
int CaptureFinger(CommandState& state, CommandArguments args);  // data path
int MatchFinger(CommandState& state, CommandArguments args);    // data path, data path
