/*
 * Answers a script's construct call by asking the browser for another object of the same class and
 * instance, which can be constructed in its turn.
 */
#include "scripting/ConstructablePluginObject.h"

#include "npapi/BrowserFuncs.h"
#include "scripting/Diagnostics.h"
#include "scripting/PluginClasses.h"

bool ConstructablePluginObject::Construct(const NPVariant*, uint32_t, NPVariant* result) {
  if (!InstanceLives()) return false;  // its instance has gone
  PrintDiagnostic("Creating new ConstructablePluginObject!\n");
  NPObject* created = BrowserFuncs.createobject(npp, &constructablePluginClass);
  // On failure result is left unwritten.
  if (created == nullptr) return false;
  OBJECT_TO_NPVARIANT(created, *result);  // the browser owns this reference
  return true;
}
