// Pictures drawn with GDI: a 32-bit memory bitmap that a drawing function
// paints, read back as an Image.
#pragma once

#include <windows.h>

#include <functional>

#include "simulator/Image.h"

// false when no bitmap of that size can be made.
bool DrawPicture(int width, int height, const std::function<void(HDC)>& draw, Image* image);
