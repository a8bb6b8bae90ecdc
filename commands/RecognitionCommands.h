// Faces, barcodes, device details and liveness detection.
#pragma once

#include <string>

#include "commands/CommandState.h"
#include "commands/CommandText.h"

// image, image. The SDK's similarity, or -1 when the comparison failed.
int FaceVertify(CommandState& state, CommandArguments args);
// image path. {"Barcode":[{"type":"value"},...]}; empty when no code was found.
CommandText RecognizeBarcode(CommandState& state, CommandArguments args);
// {"Details":{"Company": "...",...}} with all four members, always.
CommandText GetDeviceDetails(CommandState& state, CommandArguments args);
// device, policy, time-out. 0 started (the outcome comes as a page event),
// -4, or the SDK's code.
int StartLivingRecognize(CommandState& state, CommandArguments args);
