// The objects of the "PluginType" property: they can only be constructed.
#pragma once

#include "scripting/ScriptablePluginObjectBase.h"

class ConstructablePluginObject : public ScriptablePluginObjectBase {
 public:
  explicit ConstructablePluginObject(NPP instance) : ScriptablePluginObjectBase(instance) {}

  bool Construct(const NPVariant* args, uint32_t argCount, NPVariant* result) override;
};
