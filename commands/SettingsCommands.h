// The video and image settings: resolution and its list, rotation, page
// cropping, colour mode, numbered image and device properties. Every
// argument is a number; results are the command codes (0, -4, the SDK's).
#pragma once

#include <string>

#include "commands/CommandState.h"
#include "commands/CommandText.h"

int SetResolution(CommandState& state, CommandArguments args);   // device, width, height
int SetDeviceAngle(CommandState& state, CommandArguments args);  // device, angle
int SetCutPageType(CommandState& state, CommandArguments args);  // device, crop mode
int SetColorMode(CommandState& state, CommandArguments args);    // device, colour mode
int SetImagePara(CommandState& state, CommandArguments args);    // device, property, value
int SetDevicePara(CommandState& state, CommandArguments args);   // device, property, value
// device. {"Resolution":["640*480",...]} in the SDK's order; empty for a
// device index that is not a number.
CommandText GetResolution(CommandState& state, CommandArguments args);
