// The page's scriptable object and the state that the device commands share.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/CommandState.h"
#include "scripting/ScriptString.h"
#include "scripting/ScriptablePluginObjectBase.h"
#include "scripting/SiteAccess.h"

// The command state (log writer, video window, last message, version text)
// is the object's own: one per page element.
class ScriptablePluginObject : public ScriptablePluginObjectBase, public CommandState {
 public:
  explicit ScriptablePluginObject(NPP instance);
  ~ScriptablePluginObject() override;

  bool HasMethod(NPIdentifier name) override;
  bool Invoke(NPIdentifier name, const NPVariant* args, uint32_t argCount,
              NPVariant* result) override;
  bool InvokeDefault(const NPVariant* args, uint32_t argCount, NPVariant* result) override;
  bool HasProperty(NPIdentifier name) override;
  bool GetProperty(NPIdentifier name, NPVariant* result) override;
  bool SetProperty(NPIdentifier name, const NPVariant* value) override;

  // Opens "SetHWND" for the plug-in's own hand-over of its window. A page
  // that sets the property at any other time is refused: it could point the
  // camera's video and event messages at any window on the desktop.
  class WindowHandOver {
   public:
    explicit WindowHandOver(ScriptablePluginObject& object) : object_(object) {
      object_.windowHandOverOpen_ = true;
    }
    ~WindowHandOver() { object_.windowHandOverOpen_ = false; }
    WindowHandOver(const WindowHandOver&) = delete;
    WindowHandOver& operator=(const WindowHandOver&) = delete;

   private:
    ScriptablePluginObject& object_;
  };

  // Entry i: the wide text of argument i of the latest call that had one,
  // or null when that argument was not a string.
  std::vector<std::unique_ptr<wchar_t[]>> argumentTexts;

  // What the instance's page may reach; shared with the instance's other
  // objects.
  std::shared_ptr<SiteAccess> siteAccess;

 private:
  // Brings argumentTexts up to date with a call's arguments; false when
  // memory for a text cannot be had.
  bool PrepareArgumentTexts(const NPVariant* args, uint32_t argCount);

  // The buffers that StoreWideText left in argumentTexts.
  std::vector<StoredTextBuffer> argumentBuffers_;
  bool windowHandOverOpen_ = false;
};

// "bar" reads 17 first and grows by 5 at every read, across all objects.
extern int32_t barCounter;
