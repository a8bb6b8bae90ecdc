// The three exported NPAPI entry points.
#include "npapi/BrowserFuncs.h"
#include "plugin/PluginCallbacks.h"

extern "C" {

NPError OSCALL NP_GetEntryPoints(NPPluginFuncs* pluginFuncs) {
  if (pluginFuncs == nullptr || pluginFuncs->size < NPPluginFuncsMinimumSize)
    return NPERR_INVALID_FUNCTABLE_ERROR;
  pluginFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  FillPluginFuncs(*pluginFuncs);
  return NPERR_NO_ERROR;
}

NPError OSCALL NP_Initialize(NPNetscapeFuncs* browserFuncs) {
  if (browserFuncs == nullptr) return NPERR_INVALID_FUNCTABLE_ERROR;
  // The version check comes first: a browser of another major version may lay
  // its table out differently, so its size says nothing.
  if ((browserFuncs->version >> 8) != NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  if (browserFuncs->size < NPNetscapeFuncsFullSize) return NPERR_INVALID_FUNCTABLE_ERROR;
  CopyBrowserFuncs(*browserFuncs);
  return NPERR_NO_ERROR;
}

NPError OSCALL NP_Shutdown(void) { return NPERR_NO_ERROR; }

}  // extern "C"
