// The identity card the reader finds by default: a fictional holder, with
// every field in the format of a second-generation card and within the
// capacities of QelCameraInterface.h.
#pragma once

#include <string>

#include "commands/sdk/QelCameraInterface.h"

void SampleCardFields(std::wstring (&fields)[kQelCardFieldCount]);

// The holder's photo, drawn: a JPEG of 102 x 126 pixels (a card photo's
// size); empty when it cannot be made.
std::string SamplePhotoJpeg();
