// What the camera makes of the scene with its settings: still images at
// the set resolution, and video frames at the size of their window.
#pragma once

#include "simulator/CameraSettings.h"
#include "simulator/Image.h"
#include "simulator/Scene.h"

// A capture: the scene at the set resolution, cut to the page when cutting
// is on, rotated, in the colour mode. false when it cannot be made.
bool MakeStillImage(const CameraSettings& settings, const SceneMoment& moment, Image* image);

// The largest frame size of the camera's aspect (rotated) that fits into
// maxWidth x maxHeight.
void FitFrame(const CameraSettings& settings, int maxWidth, int maxHeight, int* width, int* height);

// A video frame of width x height (the camera's aspect, as FitFrame gives
// it): the whole scene, rotated, in the colour mode, not cut. *cutArea
// receives where a capture would be cut, in the frame, or an empty area
// when cutting is off.
bool MakeVideoFrame(const CameraSettings& settings, const SceneMoment& moment, int width,
                    int height, Image* image, RECT* cutArea);

// The width and height of a frame after rotation.
void RotatedSize(const CameraSettings& settings, int* width, int* height);
