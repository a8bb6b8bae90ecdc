// The page events: calls of page functions on the page's window object, by
// which results reach the page without the page asking.
#pragma once

#include <cstdint>

#include "npapi/NpFunctions.h"

// CatchInitFinishedMessage(). False when the page's window object or its
// "window" property could not be had, so that nothing was called; true once
// the function was called, whatever came of it.
bool RaiseInitFinishedEvent(NPP instance);
// CatchGetFaceImage(path), the path as UTF-8. Nothing is raised without a
// path or without the memory for it.
void RaiseFaceImageEvent(NPP instance, const wchar_t* path);
// CatchButtonMessage(code).
void RaiseButtonEvent(NPP instance, int32_t code);
// CatchLivingRecognizeResult(outcome), outcome 1 or 0.
void RaiseLivingResultEvent(NPP instance, int32_t outcome);
