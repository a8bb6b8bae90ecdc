// The host's own windows: the browser's content area and the plug-in
// windows inside it, both plain windows handled by DefWindowProcW.
#pragma once

#include <windows.h>

namespace host {

HWND CreateBrowserWindow();
HWND CreatePluginWindow(HWND parent, int width, int height);

}  // namespace host
