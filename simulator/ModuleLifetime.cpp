// The DLL's entry point: when a program unloads the simulator while its
// video runs, the video window must not outlive the code that paints it.
#include <windows.h>

#include "simulator/Simulator.h"
#include "simulator/VideoWindow.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // At process exit (reserved not null) windows and threads are gone already.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    while (const HWND video = TakeVideoWindowForUnload()) ReleaseVideoWindowForUnload(video);
  }
  return TRUE;
}
