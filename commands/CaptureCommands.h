// The commands that make files: capture, recording, multi-page files and
// merged images. Paths go to the SDK as the page gave them.
#pragma once

#include "commands/CommandState.h"

int CaptureImage(CommandState& state, CommandArguments args);         // device, image path
int StartRecordingVideo(CommandState& state, CommandArguments args);  // device, video path
int StopRecordingVideo(CommandState& state, CommandArguments args);   // device
int MakeMultiPageFile(CommandState& state, CommandArguments args);  // path, option, option
int Merge2Images(CommandState& state, CommandArguments args);  // image, image, output, mode
