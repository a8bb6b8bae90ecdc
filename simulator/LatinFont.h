// The font of the camera's own words (the scene's labels, the stopped
// picture). Its character set is named: with the system's default one, a
// Chinese system picks a font whose Latin letters draw as empty boxes.
#pragma once

#include <windows.h>

// A sans-serif font of the given cell height in pixels; the caller deletes it.
HFONT CreateLatinFont(int pixelHeight, bool bold);
