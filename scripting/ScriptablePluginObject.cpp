/*
 * Answers the page's questions about the main scriptable object: which names are methods, what its
 * properties read and accept, and what calling the object itself returns. Names are matched as
 * identifiers against MethodIdentifiers, which the constructor has filled. Strings and objects put
 * into a result pass to the browser. The bar counter is shared by all objects, while the window
 * handle belongs to one object and is accepted only during a WindowHandOver.
 */
#include "scripting/ScriptablePluginObject.h"

#include <cstring>

#include "npapi/BrowserFuncs.h"
#include "scripting/Diagnostics.h"
#include "scripting/MethodIdentifiers.h"
#include "scripting/MethodTable.h"
#include "scripting/PluginClasses.h"
#include "scripting/ScriptString.h"

int32_t barCounter = 17;

namespace {
constexpr char kDefaultMethodText[] = "default method return val";
constexpr int32_t kBarStep = 5;
}  // namespace

ScriptablePluginObject::ScriptablePluginObject(NPP instance)
    : ScriptablePluginObjectBase(instance), siteAccess(SiteAccessOf(instance)) {
  FillMethodIdentifiers();
  // Text that a command builds in this memory can become the page's String without a copy; see
  // MakeScriptString.
  resultMemory = ScriptEngineMemory();
}

// The argument buffers and texts are owned members and go with the object.
ScriptablePluginObject::~ScriptablePluginObject() = default;

bool ScriptablePluginObject::HasMethod(NPIdentifier name) {
  // The null test keeps a null name from matching an identifier slot that is itself null.
  return (name != nullptr && name == MethodIdentifiers[kFoo]) || FindDeviceMethod(name) != nullptr;
}

bool ScriptablePluginObject::HasProperty(NPIdentifier name) {
  return name == MethodIdentifiers[kBar] || name == MethodIdentifiers[kPluginType];
}

bool ScriptablePluginObject::GetProperty(NPIdentifier name, NPVariant* result) {
  // Set first, so that an unknown name reads as undefined and still succeeds.
  VOID_TO_NPVARIANT(*result);
  if (name == MethodIdentifiers[kBar]) {
    INT32_TO_NPVARIANT(barCounter, *result);
    barCounter += kBarStep;
    return true;
  }
  if (name == MethodIdentifiers[kPluginType]) {
    if (!InstanceLives()) return true;  // undefined: nothing to make it on
    // Every read makes a new object; nothing is cached here.
    NPObject* created = BrowserFuncs.createobject(npp, &constructablePluginClass);
    if (created == nullptr) return false;
    OBJECT_TO_NPVARIANT(created, *result);  // the browser owns this reference
    return true;
  }
  return true;
}

bool ScriptablePluginObject::SetProperty(NPIdentifier name, const NPVariant* value) {
  if (name == MethodIdentifiers[kBar]) {
    // The value is dropped: only reads move the counter.
    PrintDiagnostic("bar set\n");
    return true;
  }
  if (name == MethodIdentifiers[kSetHWND]) {
    if (!windowHandOverOpen_ || value == nullptr || !NPVARIANT_IS_INT32(*value)) return false;
    // The handle travels as 32 bits. Going through intptr_t extends the sign on 64-bit builds, so
    // a handle with its top bit set arrives as a negative number and widens as Windows expects.
    windowHandle = reinterpret_cast<HWND>(static_cast<intptr_t>(NPVARIANT_TO_INT32(*value)));
    PrintDiagnostic("HWND set\n");
    return true;
  }
  return false;
}

bool ScriptablePluginObject::InvokeDefault(const NPVariant*, uint32_t, NPVariant* result) {
  PrintDiagnostic("ScriptablePluginObject default method called!\n");
  // 25 characters; the block takes 26 bytes for the terminator, which the String's length leaves
  // out.
  constexpr uint32_t length = sizeof(kDefaultMethodText) - 1;
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(length + 1));
  if (block == nullptr) return false;
  std::memcpy(block, kDefaultMethodText, length + 1);
  STRINGN_TO_NPVARIANT(block, length, *result);  // the browser frees the block
  return true;
}
