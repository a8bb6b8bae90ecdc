// Our declarations of npruntime: objects, classes, variants and identifiers.
#pragma once

#include <cstring>

#include "npapi/NpTypes.h"

typedef char NPUTF8;
// Opaque: its text or number is had through the browser's functions, not by reading the pointer.
typedef void* NPIdentifier;

// The length is in bytes, not characters, and a terminating zero is not promised, so readers must
// go by UTF8Length.
typedef struct _NPString {
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
} NPString;

struct NPObject;
struct NPClass;

enum NPVariantType {
  NPVariantType_Void = 0,
  NPVariantType_Null = 1,
  NPVariantType_Bool = 2,
  NPVariantType_Int32 = 3,
  NPVariantType_Double = 4,
  NPVariantType_String = 5,
  NPVariantType_Object = 6,
};

// type says which union member is valid; reading another one gives meaningless data. Four bytes of
// padding follow type, because the double needs an offset of 8.
typedef struct _NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
} NPVariant;

// A class may leave this null, and the browser then allocates a plain NPObject itself. A larger
// object therefore needs its own function, with a matching deallocate.
typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
// Tells the object that its plug-in instance is going away while references may remain; it must
// not call into the page afterwards.
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
// The caller releases result, so a string put there must come from NPN_MemAlloc and an object must
// carry a reference for the caller.
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args,
                                    uint32_t argCount, NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args,
                                           uint32_t argCount, NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name,
                                         const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPEnumerationFunctionPtr)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(NPObject* npobj, const NPVariant* args, uint32_t argCount,
                                       NPVariant* result);

// The version tells the browser how far it may read: enumerate needs at least 2 and construct at
// least 3.
enum {
  NP_CLASS_STRUCT_VERSION_ENUM = 2,
  NP_CLASS_STRUCT_VERSION_CTOR = 3,
  NP_CLASS_STRUCT_VERSION = NP_CLASS_STRUCT_VERSION_CTOR,
};

struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
};

// Must stay the first part of a larger plug-in object, since the browser sees just these two
// members. The count is changed through NPN_RetainObject and NPN_ReleaseObject.
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

static_assert(sizeof(NPString) == 8, "NPString layout");
static_assert(offsetof(NPVariant, value) == 8 && sizeof(NPVariant) == 16,
              "NPVariant layout (the double member aligns the union to 8)");
// One version word and twelve callbacks make 13 * 4 = 52 bytes.
static_assert(sizeof(NPClass) == 52 && offsetof(NPClass, construct) == 48, "NPClass layout");
static_assert(sizeof(NPObject) == 8, "NPObject layout");

// The variant accessors of npruntime, as functions over a variant reference.
inline bool NPVARIANT_IS_VOID(const NPVariant& v) { return v.type == NPVariantType_Void; }
inline bool NPVARIANT_IS_NULL(const NPVariant& v) { return v.type == NPVariantType_Null; }
inline bool NPVARIANT_IS_BOOLEAN(const NPVariant& v) { return v.type == NPVariantType_Bool; }
inline bool NPVARIANT_IS_INT32(const NPVariant& v) { return v.type == NPVariantType_Int32; }
inline bool NPVARIANT_IS_DOUBLE(const NPVariant& v) { return v.type == NPVariantType_Double; }
inline bool NPVARIANT_IS_STRING(const NPVariant& v) { return v.type == NPVariantType_String; }
inline bool NPVARIANT_IS_OBJECT(const NPVariant& v) { return v.type == NPVariantType_Object; }

// This and the accessors below do not look at type; test it first with the matching NPVARIANT_IS_
// function.
inline bool NPVARIANT_TO_BOOLEAN(const NPVariant& v) { return v.value.boolValue; }
inline int32_t NPVARIANT_TO_INT32(const NPVariant& v) { return v.value.intValue; }
inline double NPVARIANT_TO_DOUBLE(const NPVariant& v) { return v.value.doubleValue; }
// Refers into v itself, so it must not outlive v.
inline const NPString& NPVARIANT_TO_STRING(const NPVariant& v) { return v.value.stringValue; }
inline NPObject* NPVARIANT_TO_OBJECT(const NPVariant& v) { return v.value.objectValue; }

// Like the setters below, it overwrites without releasing; a string or object already held must be
// released first.
inline void VOID_TO_NPVARIANT(NPVariant& v) {
  v.type = NPVariantType_Void;
  v.value.objectValue = nullptr;
}
inline void NULL_TO_NPVARIANT(NPVariant& v) {
  v.type = NPVariantType_Null;
  v.value.objectValue = nullptr;
}
inline void BOOLEAN_TO_NPVARIANT(bool b, NPVariant& v) {
  v.type = NPVariantType_Bool;
  v.value.boolValue = b;
}
inline void INT32_TO_NPVARIANT(int32_t i, NPVariant& v) {
  v.type = NPVariantType_Int32;
  v.value.intValue = i;
}
inline void DOUBLE_TO_NPVARIANT(double d, NPVariant& v) {
  v.type = NPVariantType_Double;
  v.value.doubleValue = d;
}
// Stores the pointer without copying, so chars must live as long as the variant is used.
// RaiseFaceImageEvent frees its block only after the page call.
inline void STRINGN_TO_NPVARIANT(const NPUTF8* chars, uint32_t length, NPVariant& v) {
  v.type = NPVariantType_String;
  v.value.stringValue.UTF8Characters = chars;
  v.value.stringValue.UTF8Length = length;
}
// chars must not be null, as strlen reads it. The length leaves out the final zero: "window" gives
// 6.
inline void STRINGZ_TO_NPVARIANT(const NPUTF8* chars, NPVariant& v) {
  STRINGN_TO_NPVARIANT(chars, static_cast<uint32_t>(std::strlen(chars)), v);
}
// Adds no reference: a variant that will be released needs one taken for it beforehand.
inline void OBJECT_TO_NPVARIANT(NPObject* o, NPVariant& v) {
  v.type = NPVariantType_Object;
  v.value.objectValue = o;
}
