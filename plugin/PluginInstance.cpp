// The instance lifecycle: NPP_New, NPP_SetWindow, NPP_GetValue, NPP_Destroy.
#include "plugin/PluginInstance.h"

#include <cstdint>
#include <new>

#include "npapi/BrowserFuncs.h"
#include "plugin/PluginCallbacks.h"
#include "log/LogText.h"
#include "log/OperationLog.h"
#include "plugin/PageOrigin.h"
#include "plugin/PluginWindow.h"
#include "scripting/LiveInstances.h"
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

// Only a real window can carry the camera's video and messages: a windowless
// browser hands over a device context or a drawable instead.
bool IsUsableWindow(const NPWindow& window) {
  return window.type == NPWindowTypeWindow && window.window != nullptr &&
         IsWindow(static_cast<HWND>(window.window));
}

void NoteUnusableWindow(PluginInstance& record, const NPWindow& window) {
  if (record.noWindowNoticeWritten || window.window == nullptr) return;
  record.noWindowNoticeWritten = true;
  const wchar_t* kind = window.type == NPWindowTypeWindow ? L"窗口句柄无效" : L"无窗口模式(windowless)";
  WriteOperationLogNotice(
      L"NPP_SetWindow",
      FormatText(L"浏览器给插件的不是窗口(%s, 句柄0x%08X)，摄像头无法显示视频，StartDevice 将失败；"
                 L"请让浏览器以窗口模式加载插件(不要设置 windowless/wmode)",
                 kind, static_cast<unsigned>(reinterpret_cast<uintptr_t>(window.window))));
}

}  // namespace

NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t, char*[], char*[], NPSavedData*) {
  if (instance == nullptr) return NPERR_INVALID_INSTANCE_ERROR;
  auto* record = new (std::nothrow) PluginInstance();
  if (record == nullptr) return NPERR_OUT_OF_MEMORY_ERROR;
  record->npp = instance;
  currentInstance = instance;
  MarkInstanceLive(instance);
  // Decided before any object is made on the instance: the start-up check's
  // object is as much the page's as the element's.
  try {
    SetSiteAccess(instance, DecideSiteAccess(instance));
  } catch (...) {
    DropSiteAccess(instance);  // without a record the page reaches nothing
  }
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
  if (record.windowTaken) return NPERR_NO_ERROR;
  if (!IsUsableWindow(*window)) {
    try {
      NoteUnusableWindow(record, *window);
    } catch (...) {
      // The notice is for the field engineer; the page goes on without it.
    }
    return NPERR_NO_ERROR;
  }
  record.pluginWindow = static_cast<HWND>(window->window);
  TakeOverWindow(record);
  record.windowTaken = true;
  // A browser may have painted the window before handing it over; the
  // first paint that raises CatchInitFinishedMessage must still come.
  InvalidateRect(record.pluginWindow, nullptr, FALSE);
  // A page may touch the object before the browser gives the window: the
  // object must learn it now, or the camera would get no window to show
  // its video in.
  if (record.scriptableObject != nullptr)
    HandOverWindow(instance, record.scriptableObject, record.pluginWindow);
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
  MarkInstanceGone(instance);
  DropSiteAccess(instance);
  if (currentInstance == instance) currentInstance = nullptr;
  return NPERR_NO_ERROR;
}
