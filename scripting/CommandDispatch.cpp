// The dispatch of script calls to the device commands.
#include "scripting/MethodIdentifiers.h"
#include "scripting/ScriptablePluginObject.h"

bool ScriptablePluginObject::Invoke(NPIdentifier name, const NPVariant*, uint32_t, NPVariant*) {
  // "foo" takes any arguments, does nothing and leaves the result untouched.
  // The device commands are connected here as they are built.
  return name != nullptr && name == MethodIdentifiers[kFoo];
}
