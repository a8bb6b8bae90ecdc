// Streams, printing, events, URL notification and set-value: accepted and
// otherwise ignored. The plug-in window's messages go to its own window
// procedure, not through NPP_HandleEvent.
#include "plugin/PluginCallbacks.h"

namespace {
constexpr int32_t kReadyForAnyAmount = 0x0FFFFFFF;
}

void FillPluginFuncs(NPPluginFuncs& funcs) {
  funcs.newp = NPP_New;
  funcs.destroy = NPP_Destroy;
  funcs.setwindow = NPP_SetWindow;
  funcs.newstream = NPP_NewStream;
  funcs.destroystream = NPP_DestroyStream;
  funcs.asfile = NPP_StreamAsFile;
  funcs.writeready = NPP_WriteReady;
  funcs.write = NPP_Write;
  funcs.print = NPP_Print;
  funcs.event = NPP_HandleEvent;
  funcs.urlnotify = NPP_URLNotify;
  funcs.javaClass = nullptr;
  funcs.getvalue = NPP_GetValue;
  funcs.setvalue = NPP_SetValue;
}

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16_t*) {
  return instance == nullptr ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
  return instance == nullptr ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP, NPStream*, const char*) {}

int32_t NPP_WriteReady(NPP instance, NPStream*) {
  return instance == nullptr ? NPERR_INVALID_INSTANCE_ERROR : kReadyForAnyAmount;
}

int32_t NPP_Write(NPP instance, NPStream*, int32_t, int32_t len, void*) {
  return instance == nullptr ? NPERR_INVALID_INSTANCE_ERROR : len;
}

void NPP_Print(NPP, NPPrint*) {}

int16_t NPP_HandleEvent(NPP, void*) { return 0; }

void NPP_URLNotify(NPP, const char*, NPReason, void*) {}

NPError NPP_SetValue(NPP instance, NPNVariable, void*) {
  return instance == nullptr ? NPERR_INVALID_INSTANCE_ERROR : NPERR_NO_ERROR;
}
