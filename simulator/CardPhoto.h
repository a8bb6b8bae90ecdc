// The holder's photo that Qel_ReadIDCard writes: the one QelSim_SetCardPhoto
// gave, else the generated sample photo.
#pragma once

#include "simulator/Simulator.h"

// Writes the photo to path, replacing any file there: 0, or
// kQelSimPhotoNotWritten when it could not be written (a missing folder, a
// null path); no file is left then.
int WriteCardPhoto(const SimulatedData& data, const wchar_t* path);
