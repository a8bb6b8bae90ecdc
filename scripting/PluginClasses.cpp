// Each member turns the NPObject back into the object and calls its virtual
// operation. They are the wall towards the browser: nothing thrown inside
// gets out; a failure becomes false (or a null object).
#include "scripting/PluginClasses.h"

#include <new>

#include "scripting/ConstructablePluginObject.h"
#include "scripting/ScriptablePluginObject.h"

namespace {

// NPObject has no virtual functions while the derived base does, so the two may start at different
// addresses. static_cast applies that offset, where a reinterpret_cast would call through the
// wrong memory.
ScriptablePluginObjectBase* Self(NPObject* object) {
  return static_cast<ScriptablePluginObjectBase*>(object);
}

// nothrow only turns a lack of memory for the object itself into null; the constructor can still
// throw, which is what the try is for. The class argument is not needed, since the browser fills
// in the class pointer and reference count after this returns.
template <typename Object>
NPObject* Allocate(NPP npp, NPClass*) {
  try {
    return new (std::nothrow) Object(npp);
  } catch (...) {
    return nullptr;
  }
}

// The virtual destructor makes this run the derived class's cleanup. It has to stay delete, as the
// match of the new in Allocate.
void Deallocate(NPObject* object) { delete Self(object); }

void Invalidate(NPObject* object) {
  try {
    // There is no return value to carry a failure, so an exception ends here silently.
    Self(object)->Invalidate();
  } catch (...) {
  }
}

bool HasMethod(NPObject* object, NPIdentifier name) {
  try {
    return Self(object)->HasMethod(name);
  } catch (...) {
    return false;
  }
}

bool Invoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount,
            NPVariant* result) {
  try {
    return Self(object)->Invoke(name, args, argCount, result);
  } catch (...) {
    return false;
  }
}

bool InvokeDefault(NPObject* object, const NPVariant* args, uint32_t argCount,
                   NPVariant* result) {
  try {
    return Self(object)->InvokeDefault(args, argCount, result);
  } catch (...) {
    return false;
  }
}

bool HasProperty(NPObject* object, NPIdentifier name) {
  try {
    return Self(object)->HasProperty(name);
  } catch (...) {
    return false;
  }
}

bool GetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
  try {
    return Self(object)->GetProperty(name, result);
  } catch (...) {
    return false;
  }
}

bool SetProperty(NPObject* object, NPIdentifier name, const NPVariant* value) {
  try {
    return Self(object)->SetProperty(name, value);
  } catch (...) {
    return false;
  }
}

bool RemoveProperty(NPObject* object, NPIdentifier name) {
  try {
    return Self(object)->RemoveProperty(name);
  } catch (...) {
    return false;
  }
}

bool Enumerate(NPObject* object, NPIdentifier** names, uint32_t* count) {
  try {
    return Self(object)->Enumerate(names, count);
  } catch (...) {
    return false;
  }
}

bool Construct(NPObject* object, const NPVariant* args, uint32_t argCount, NPVariant* result) {
  try {
    return Self(object)->Construct(args, argCount, result);
  } catch (...) {
    return false;
  }
}

// The members are filled by position. HasMethod, HasProperty and RemoveProperty have the same
// signature, so swapping them would compile and misroute calls. The version constant tells the
// browser that the table reaches as far as Construct; with a lower one it could ignore the last
// members.
NPClass MakeClass(NPAllocateFunctionPtr allocate) {
  return NPClass{NP_CLASS_STRUCT_VERSION_CTOR,
                 allocate,
                 Deallocate,
                 Invalidate,
                 HasMethod,
                 Invoke,
                 InvokeDefault,
                 HasProperty,
                 GetProperty,
                 SetProperty,
                 RemoveProperty,
                 Enumerate,
                 Construct};
}

}  // namespace

// The tables differ only in what they allocate; afterwards the virtual functions pick the
// behaviour. Both are filled during static initialisation, so static initialisers in other source
// files must not rely on them.
NPClass scriptablePluginClass = MakeClass(Allocate<ScriptablePluginObject>);
NPClass constructablePluginClass = MakeClass(Allocate<ConstructablePluginObject>);
