// The test scene the virtual camera looks at: a document page on a wooden
// desk, an analogue clock with the time of day beside it, and a pen that
// circles on the desk, so that every frame differs from the one before.
#pragma once

#include <windows.h>

#include "simulator/Image.h"

struct SceneMoment {
  SYSTEMTIME localTime;  // what the clock shows
  DWORD milliseconds;    // where the pen is (any running count)
  int nominalWidth;      // the resolution the label names
  int nominalHeight;
};

// The moment now, for a camera set to width x height.
SceneMoment SceneNow(int nominalWidth, int nominalHeight);

// The scene as a camera frame of width x height. false when no picture of
// that size can be made.
bool RenderScene(int width, int height, const SceneMoment& moment, Image* image);

// Where the page lies in a frame of width x height: what cropping keeps.
RECT PageArea(int width, int height);
