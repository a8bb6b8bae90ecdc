// The base of the plug-in's NPObjects: one virtual operation per NPClass
// member, each refusing by default.
#pragma once

#include <cstdint>

#include "npapi/NpRuntime.h"
#include "scripting/LiveInstances.h"

class ScriptablePluginObjectBase : public NPObject {
 public:
  explicit ScriptablePluginObjectBase(NPP instance)
      : npp(instance), instanceNumber_(InstanceNumberOf(instance)) {}
  virtual ~ScriptablePluginObjectBase() = default;
  ScriptablePluginObjectBase(const ScriptablePluginObjectBase&) = delete;
  ScriptablePluginObjectBase& operator=(const ScriptablePluginObjectBase&) = delete;

  virtual void Invalidate() {}
  virtual bool HasMethod(NPIdentifier) { return false; }
  virtual bool Invoke(NPIdentifier, const NPVariant*, uint32_t, NPVariant*) { return false; }
  virtual bool InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
  virtual bool HasProperty(NPIdentifier) { return false; }
  virtual bool GetProperty(NPIdentifier, NPVariant*) { return false; }
  virtual bool SetProperty(NPIdentifier, const NPVariant*) { return false; }
  virtual bool RemoveProperty(NPIdentifier) { return false; }
  virtual bool Enumerate(NPIdentifier**, uint32_t*) { return false; }
  virtual bool Construct(const NPVariant*, uint32_t, NPVariant*) { return false; }

  // Whether the instance the object was made on still lives: only then may
  // npp reach the browser.
  bool InstanceLives() const { return IsInstanceLive(npp, instanceNumber_); }

  NPP npp;

 private:
  uint32_t instanceNumber_;
};
