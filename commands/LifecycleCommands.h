// The commands that bring the camera SDK up and down.
#pragma once

#include "commands/CommandState.h"

// 0 done; 100 the SDK did not initialise (nothing logged); -5 the plug-in's
// own version could not be read (the SDK stays initialised, the log stops).
int InitDevice(CommandState& state);
// args: device index. 0, -4 or the SDK's code.
int StartDevice(CommandState& state, CommandArguments args);
int StopDevice(CommandState& state, CommandArguments args);
// StopDevice's steps, texts and SDK call, logged under another method's
// qualified name: stopping the device is also how a recording ends.
int StopDeviceAs(const wchar_t* methodName, CommandState& state, CommandArguments args);
// No result: the SDK's answer is not looked at.
void ReleaseDevice(CommandState& state);
// The device count of the second of two SDK calls.
int GetDeviceCount(CommandState& state);
