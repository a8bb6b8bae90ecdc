// The holder's photo that Qel_ReadIDCard writes, when a test gave one.
#pragma once

#include "simulator/Simulator.h"

// Writes the configured photo to path, replacing any file there; true when
// no photo is configured. false when the file could not be written (a
// missing folder, a null path): the read then fails with
// kQelSimPhotoNotWritten as its last error.
bool WriteCardPhoto(SimulatedData& data, const wchar_t* path);
