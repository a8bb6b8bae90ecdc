// Reading the identity card, and the Base64 text of a file.
#pragma once

#include <string>

#include "commands/CommandState.h"
#include "commands/CommandText.h"

// photo path (empty or no text: a temporary photo, deleted again). The card
// as JSON with the photo in Base64; empty when the card could not be read.
CommandText ReadIDCard(CommandState& state, CommandArguments args);
// file path. The file's Base64 text on one line; empty on failure. An
// ASCII text comes in UTF-8, straight from the SDK's bytes.
CommandText EncodeBase64(CommandState& state, CommandArguments args);
