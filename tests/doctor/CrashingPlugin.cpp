// A plug-in that crashes while a browser loads it: NP_Initialize writes to
// an address the compiler cannot see to be null, a real access violation.
// The other entry points answer as a plug-in's do.
#include <windows.h>

namespace {
int* volatile nowhere = nullptr;
}

extern "C" {

__declspec(dllexport) short __stdcall NP_GetEntryPoints(void*) { return 0; }

__declspec(dllexport) short __stdcall NP_Initialize(void*) {
  *nowhere = 1;
  return 0;
}

__declspec(dllexport) short __stdcall NP_Shutdown() { return 0; }

}  // extern "C"
