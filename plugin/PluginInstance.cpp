// The instance lifecycle: NPP_New, NPP_SetWindow, NPP_GetValue, NPP_Destroy.
#include "plugin/PluginInstance.h"

#include <new>

#include "plugin/BrowserFuncs.h"
#include "plugin/PluginCallbacks.h"
#include "plugin/PluginWindow.h"
#include "scripting/MethodIdentifiers.h"
#include "scripting/PluginClasses.h"
#include "scripting/ScriptablePluginObject.h"

NPP currentInstance = nullptr;

namespace {

constexpr char kPluginName[] = "NPRuntimeTest";
constexpr char kPluginDescription[] = "NPRuntime scriptability API test plugin";

PluginInstance* RecordOf(NPP instance) { return static_cast<PluginInstance*>(instance->pdata); }

// Tells the object the plug-in window through its "SetHWND" property, the
// only moment at which the object accepts it.
void HandOverWindow(NPP instance, NPObject* object, HWND window) {
  auto* scriptable = static_cast<ScriptablePluginObject*>(object);
  ScriptablePluginObject::WindowHandOver handOver(*scriptable);
  NPVariant value;
  INT32_TO_NPVARIANT(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)), value);
  BrowserFuncs.setproperty(instance, object, MethodIdentifiers[kSetHWND], &value);
}

// The object is created on the instance it serves: an object made on another
// instance would keep that NPP after its instance is gone.
NPObject* ScriptableObjectFor(NPP instance, PluginInstance& record) {
  if (record.scriptableObject == nullptr)
    record.scriptableObject = BrowserFuncs.createobject(instance, &scriptablePluginClass);
  NPObject* object = record.scriptableObject;
  if (object == nullptr) return nullptr;
  BrowserFuncs.retainobject(object);  // the browser's reference
  HandOverWindow(instance, object, record.pluginWindow);
  return object;
}

}  // namespace

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[], NPSavedData*) {
  if (instance == nullptr) return NPERR_INVALID_INSTANCE_ERROR;
  auto* record = new (std::nothrow) PluginInstance();
  if (record == nullptr) return NPERR_OUT_OF_MEMORY_ERROR;
  record->npp = instance;
  currentInstance = instance;
  try {
    RunStartupSelfTest(instance);
  } catch (...) {
    // The self-test only reports; the instance is created all the same.
  }
  instance->pdata = record;
  return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
  if (instance == nullptr) return NPERR_INVALID_INSTANCE_ERROR;
  if (window == nullptr || instance->pdata == nullptr) return NPERR_GENERIC_ERROR;
  PluginInstance& record = *RecordOf(instance);
  if (!record.windowTaken && window->window != nullptr) {
    record.pluginWindow = static_cast<HWND>(window->window);
    TakeOverWindow(record);
    record.windowTaken = true;
    // A page may touch the object before the browser gives the window: the
    // object must learn it now, or the camera would get no window to show
    // its video in.
    if (record.scriptableObject != nullptr)
      HandOverWindow(instance, record.scriptableObject, record.pluginWindow);
  }
  return NPERR_NO_ERROR;
}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
  if (instance == nullptr) return NPERR_INVALID_INSTANCE_ERROR;
  if (instance->pdata == nullptr || value == nullptr) return NPERR_GENERIC_ERROR;
  switch (variable) {
    case NPPVpluginNameString:
      *static_cast<const char**>(value) = kPluginName;
      return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
      *static_cast<const char**>(value) = kPluginDescription;
      return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject:
      try {
        *static_cast<NPObject**>(value) = ScriptableObjectFor(instance, *RecordOf(instance));
      } catch (...) {
        *static_cast<NPObject**>(value) = nullptr;
      }
      return NPERR_NO_ERROR;
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NPError NPP_Destroy(NPP instance, NPSavedData**) {
  if (instance == nullptr) return NPERR_INVALID_INSTANCE_ERROR;
  PluginInstance* record = RecordOf(instance);
  if (record != nullptr) {
    HandBackWindow(*record);
    record->pluginWindow = nullptr;
    record->windowTaken = false;
    if (record->scriptableObject != nullptr) BrowserFuncs.releaseobject(record->scriptableObject);
    delete record;
    instance->pdata = nullptr;
  }
  if (currentInstance == instance) currentInstance = nullptr;
  return NPERR_NO_ERROR;
}
