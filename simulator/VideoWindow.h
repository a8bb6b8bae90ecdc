// The live video: a child window of our own class inside the window given
// to Qel_StartDevice, covering its client area but for a one-pixel border
// (the caller's frame). It paints a camera frame at the frame rate from a
// timer, lets the mouse through to its parent, and posts the liveness
// outcome to its parent when a liveness check's time-out has passed. It
// belongs to the thread that created it; the functions here may be called
// from any thread, but never under the simulator's lock (its procedure
// takes the lock).
#pragma once

#include <windows.h>

// Created on the calling thread; nullptr when it cannot be.
HWND CreateVideoWindow(HWND parent);
void DestroyVideoWindow(HWND video);
// The camera has stopped: the window keeps its place but shows a dark
// picture that says so instead of the last frame.
void ShowVideoStopped(HWND video);
// area in the parent's client coordinates; the border is kept inside it.
void MoveVideoWindow(HWND video, const RECT& area);
// kQelMessageLiveness with outcome as its long parameter reaches the
// parent timeoutMs milliseconds from now; a later call replaces the wait.
void StartLivenessTimer(HWND video, int timeoutMs, int outcome);
// For DllMain at unload: the window stops running our code and goes.
void ReleaseVideoWindowForUnload(HWND video);
