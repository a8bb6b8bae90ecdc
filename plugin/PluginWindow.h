// The plug-in window: taken over from the browser at NPP_SetWindow, handed
// back at NPP_Destroy. While it is taken over, PluginWindowProc keeps the
// camera's video sized to it, frames it, and turns the camera SDK's messages
// into page events of the instance that owns it.
#pragma once

#include <windows.h>

#include "plugin/PluginInstance.h"

// Makes PluginWindowProc the procedure of record.pluginWindow and the record
// its user data, keeping what they replace in the record. A window that is
// already another instance's, or that refuses, is left as it is.
void TakeOverWindow(PluginInstance& record);

// Puts back what TakeOverWindow replaced; nothing when it took nothing over.
// From then on the window's messages never reach the record.
void HandBackWindow(PluginInstance& record);

LRESULT CALLBACK PluginWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
