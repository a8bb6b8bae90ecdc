// A picture of a window's client area, children included, as a PNG file,
// encoded by the Windows Imaging Component.
#pragma once

#include <windows.h>

#include <string>

namespace console {

// false with the reason in `error` when the window has no area or the file
// cannot be written. `width` and `height` receive the picture's size.
bool SaveWindowScreenshot(HWND window, const std::wstring& path, int* width, int* height,
                          std::string* error);

}  // namespace console
