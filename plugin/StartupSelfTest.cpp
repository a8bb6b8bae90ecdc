// Checks that the page's script can hold a plug-in object: one is stored on
// the page's window as "pluginobj" and read back.
#include "npapi/BrowserFuncs.h"
#include "plugin/PluginInstance.h"
#include "scripting/Diagnostics.h"
#include "scripting/PluginClasses.h"

void RunStartupSelfTest(NPP instance) {
  NPObject* window = nullptr;
  if (BrowserFuncs.getvalue(instance, NPNVWindowNPObject, &window) != NPERR_NO_ERROR ||
      window == nullptr) {
    PrintDiagnostic("failed to get browser window");
    return;
  }
  NPObject* created = BrowserFuncs.createobject(instance, &scriptablePluginClass);
  if (created == nullptr) {
    PrintDiagnostic("failed to create pluginobj");
    BrowserFuncs.releaseobject(window);
    return;
  }

  NPIdentifier property = BrowserFuncs.getstringidentifier("pluginobj");
  NPVariant value;
  OBJECT_TO_NPVARIANT(created, value);
  if (!BrowserFuncs.setproperty(instance, window, property, &value)) {
    PrintDiagnostic("failed to set pluginobj");
  } else {
    NPVariant readBack;
    VOID_TO_NPVARIANT(readBack);
    if (!BrowserFuncs.getproperty(instance, window, property, &readBack)) {
      PrintDiagnostic("failed to get pluginobj");
    } else {
      PrintDiagnostic("Object set/get test ");
      const bool same = NPVARIANT_IS_OBJECT(readBack) && NPVARIANT_TO_OBJECT(readBack) == created;
      PrintDiagnostic(same ? "succeeded!\n" : "FAILED!\n");
      BrowserFuncs.releasevariantvalue(&readBack);
    }
  }
  BrowserFuncs.releaseobject(created);
  BrowserFuncs.releaseobject(window);
}
