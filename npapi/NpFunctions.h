// Our declarations of the two function tables that a browser and a plug-in
// exchange, in the published member order and the Win32 i686 layout.
#pragma once

#include "npapi/NpRuntime.h"

// --- Functions the browser offers (NPN_*) -------------------------------------
typedef NPError (*NPN_GetURLProcPtr)(NPP instance, const char* url, const char* window);
// A nonzero file means that buf names a local file to send; otherwise buf holds the len bytes of
// data themselves.
typedef NPError (*NPN_PostURLProcPtr)(NPP instance, const char* url, const char* window,
                                      uint32_t len, const char* buf, NPBool file);
// rangeList is a chain linked through next, and a null next ends it.
typedef NPError (*NPN_RequestReadProcPtr)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamProcPtr)(NPP instance, NPMIMEType type, const char* window,
                                        NPStream** stream);
// Gives the number of bytes taken, or a negative number on failure, so the result is not an
// NPError.
typedef int32_t (*NPN_WriteProcPtr)(NPP instance, NPStream* stream, int32_t len, void* buffer);
typedef NPError (*NPN_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusProcPtr)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentProcPtr)(NPP instance);
// A block from here goes back through NPN_MemFree, not through free or delete, because it comes
// from the browser's allocator. It may be null, which RaiseFaceImageEvent checks before it
// converts into the block.
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef uint32_t (*NPN_MemFlushProcPtr)(uint32_t size);
typedef void (*NPN_ReloadPluginsProcPtr)(NPBool reloadPages);
typedef void* (*NPN_GetJavaEnvProcPtr)(void);
typedef void* (*NPN_GetJavaPeerProcPtr)(NPP instance);
// notifyData is handed back unchanged in NPP_URLNotify, which lets the plug-in match the answer to
// its request.
typedef NPError (*NPN_GetURLNotifyProcPtr)(NPP instance, const char* url, const char* window,
                                           void* notifyData);
typedef NPError (*NPN_PostURLNotifyProcPtr)(NPP instance, const char* url, const char* window,
                                            uint32_t len, const char* buf, NPBool file,
                                            void* notifyData);
// ret_value is untyped, so the variable decides what it must point to. For NPNVWindowNPObject it
// is the address of an NPObject*, and the object comes with a reference that the caller releases,
// as CallPageFunction does.
typedef NPError (*NPN_GetValueProcPtr)(NPP instance, NPNVariable variable, void* ret_value);
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
typedef void (*NPN_InvalidateRectProcPtr)(NPP instance, NPRect* rect);
typedef void (*NPN_InvalidateRegionProcPtr)(NPP instance, NPRegion region);
typedef void (*NPN_ForceRedrawProcPtr)(NPP instance);
// The same name gives the same identifier, so two identifiers can be compared as plain pointers.
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8* name);
typedef void (*NPN_GetStringIdentifiersProcPtr)(const NPUTF8** names, int32_t nameCount,
                                                NPIdentifier* identifiers);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
// The text is allocated for the caller, who frees it with NPN_MemFree.
typedef NPUTF8* (*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);
typedef int32_t (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
// The new object carries one reference, owned by the caller.
typedef NPObject* (*NPN_CreateObjectProcPtr)(NPP npp, NPClass* aClass);
typedef NPObject* (*NPN_RetainObjectProcPtr)(NPObject* obj);
typedef void (*NPN_ReleaseObjectProcPtr)(NPObject* obj);
// args stay the caller's. result becomes the caller's and is given up with NPN_ReleaseVariantValue
// once the call has succeeded.
typedef bool (*NPN_InvokeProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName,
                                  const NPVariant* args, uint32_t argCount, NPVariant* result);
typedef bool (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject* obj, const NPVariant* args,
                                         uint32_t argCount, NPVariant* result);
typedef bool (*NPN_EvaluateProcPtr)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
typedef bool (*NPN_GetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                       NPVariant* result);
typedef bool (*NPN_SetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                       const NPVariant* value);
typedef bool (*NPN_RemovePropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasMethodProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
// Gives up what the variant holds: a string is freed and an object loses one reference. A void
// variant holds nothing, which is why CallPageFunction sets its variants to void first and can
// then release them even if the call failed.
typedef void (*NPN_ReleaseVariantValueProcPtr)(NPVariant* variant);
typedef void (*NPN_SetExceptionProcPtr)(NPObject* obj, const NPUTF8* message);
typedef void (*NPN_PushPopupsEnabledStateProcPtr)(NPP npp, NPBool enabled);
typedef void (*NPN_PopPopupsEnabledStateProcPtr)(NPP npp);
// On success the identifier array is the caller's to free with NPN_MemFree; the identifiers in it
// are not freed.
typedef bool (*NPN_EnumerateProcPtr)(NPP npp, NPObject* obj, NPIdentifier** identifier,
                                     uint32_t* count);
// Asks for func(userData) to run on the browser's plug-in thread. CopyBrowserFuncs stops before
// this function's slot, so it is null in BrowserFuncs.
typedef void (*NPN_PluginThreadAsyncCallProcPtr)(NPP instance, void (*func)(void*),
                                                 void* userData);
typedef bool (*NPN_ConstructProcPtr)(NPP npp, NPObject* obj, const NPVariant* args,
                                     uint32_t argCount, NPVariant* result);
// On success *value is a block of *len bytes that the caller frees with NPN_MemFree.
typedef NPError (*NPN_GetValueForURLPtr)(NPP npp, NPNURLVariable variable, const char* url,
                                         char** value, uint32_t* len);
typedef NPError (*NPN_SetValueForURLPtr)(NPP npp, NPNURLVariable variable, const char* url,
                                         const char* value, uint32_t len);
typedef NPError (*NPN_GetAuthenticationInfoPtr)(NPP npp, const char* protocol, const char* host,
                                                int32_t port, const char* scheme,
                                                const char* realm, char** username,
                                                uint32_t* ulen, char** password, uint32_t* plen);

// The member order is a binary contract with the browser: a member inserted, removed or moved
// would shift the later ones and make calls land in the wrong function. Slot n, counted from 1,
// lies at 4 + (n - 1) * 4.
typedef struct _NPNetscapeFuncs {
  // Bytes of the table that the browser provides. NP_Initialize compares it with 196 before it
  // copies anything.
  uint16_t size;
  // Major version in the high byte, minor in the low one: 0.22 is 0x0016, and shifting that right
  // by 8 gives major 0.
  uint16_t version;
  NPN_GetURLProcPtr geturl;
  NPN_PostURLProcPtr posturl;
  NPN_RequestReadProcPtr requestread;
  NPN_NewStreamProcPtr newstream;
  NPN_WriteProcPtr write;
  NPN_DestroyStreamProcPtr destroystream;
  NPN_StatusProcPtr status;
  NPN_UserAgentProcPtr uagent;
  NPN_MemAllocProcPtr memalloc;
  NPN_MemFreeProcPtr memfree;
  NPN_MemFlushProcPtr memflush;
  NPN_ReloadPluginsProcPtr reloadplugins;
  NPN_GetJavaEnvProcPtr getJavaEnv;
  NPN_GetJavaPeerProcPtr getJavaPeer;
  NPN_GetURLNotifyProcPtr geturlnotify;
  NPN_PostURLNotifyProcPtr posturlnotify;
  NPN_GetValueProcPtr getvalue;
  NPN_SetValueProcPtr setvalue;
  NPN_InvalidateRectProcPtr invalidaterect;
  NPN_InvalidateRegionProcPtr invalidateregion;
  NPN_ForceRedrawProcPtr forceredraw;
  NPN_GetStringIdentifierProcPtr getstringidentifier;
  NPN_GetStringIdentifiersProcPtr getstringidentifiers;
  NPN_GetIntIdentifierProcPtr getintidentifier;
  NPN_IdentifierIsStringProcPtr identifierisstring;
  NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
  NPN_IntFromIdentifierProcPtr intfromidentifier;
  NPN_CreateObjectProcPtr createobject;
  NPN_RetainObjectProcPtr retainobject;
  NPN_ReleaseObjectProcPtr releaseobject;
  NPN_InvokeProcPtr invoke;
  NPN_InvokeDefaultProcPtr invokeDefault;
  NPN_EvaluateProcPtr evaluate;
  NPN_GetPropertyProcPtr getproperty;
  NPN_SetPropertyProcPtr setproperty;
  NPN_RemovePropertyProcPtr removeproperty;
  NPN_HasPropertyProcPtr hasproperty;
  NPN_HasMethodProcPtr hasmethod;
  NPN_ReleaseVariantValueProcPtr releasevariantvalue;
  // The last member that CopyBrowserFuncs takes over.
  NPN_SetExceptionProcPtr setexception;
  // From here to the end the members of BrowserFuncs stay null. Before calling one through it,
  // extend the copied range in CopyBrowserFuncs.
  NPN_PushPopupsEnabledStateProcPtr pushpopupsenabledstate;
  NPN_PopPopupsEnabledStateProcPtr poppopupsenabledstate;
  NPN_EnumerateProcPtr enumerate;
  NPN_PluginThreadAsyncCallProcPtr pluginthreadasynccall;
  NPN_ConstructProcPtr construct;
  NPN_GetValueForURLPtr getvalueforurl;
  NPN_SetValueForURLPtr setvalueforurl;
  NPN_GetAuthenticationInfoPtr getauthenticationinfo;
} NPNetscapeFuncs;

// The two 16-bit header members fill exactly four bytes, so the first pointer follows without
// padding.
static_assert(offsetof(NPNetscapeFuncs, geturl) == 4, "NPNetscapeFuncs header");
// Eight pointers come before it: 4 + 32 = 36. These checks at several points narrow down where a
// wrong member was put in, which the total size alone would not show.
static_assert(offsetof(NPNetscapeFuncs, memalloc) == 4 + 8 * 4, "memalloc is the 9th pointer");
static_assert(offsetof(NPNetscapeFuncs, getvalue) == 4 + 16 * 4, "getvalue is the 17th pointer");
static_assert(offsetof(NPNetscapeFuncs, getstringidentifier) == 4 + 21 * 4,
              "getstringidentifier is the 22nd pointer");
static_assert(offsetof(NPNetscapeFuncs, createobject) == 4 + 27 * 4,
              "createobject is the 28th pointer");
static_assert(offsetof(NPNetscapeFuncs, setexception) == 4 + 39 * 4,
              "setexception is the 40th pointer");
// 4 + 48 * 4 = 196. It also catches a member added at the end, which the offset checks above would
// miss.
static_assert(sizeof(NPNetscapeFuncs) == 196, "a table of size 196 ends after the 48th pointer");

// --- Functions the plug-in offers (NPP_*) -------------------------------------
typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode,
                                  int16_t argc, char* argn[], char* argv[], NPSavedData* saved);
// *save may be given a block that the browser keeps and passes as saved to a later NPP_New for the
// same page. It must come from NPN_MemAlloc, since the browser frees it.
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
// Can come many times for one instance, for example after a move or a resize, so it must not be
// taken for a one-time setup.
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
// stype is an output: the plug-in picks one of the stream modes, NP_NORMAL through NP_ASFILEONLY.
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream,
                                        NPBool seekable, uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
// Tells how many bytes the plug-in can take now; the browser asks before it delivers data with
// NPP_Write.
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
// offset is the position of the data in the stream. The result is the number of bytes consumed,
// and a negative one makes the browser end the stream.
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                                    void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, NPPrint* platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason,
                                     void* notifyData);
// As with NPN_GetValue, the variable decides the type behind ret_value. For
// NPPVpluginScriptableNPObject it is an NPObject*, returned with a reference that the browser will
// release.
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* ret_value);
// Takes an NPNVariable, while NPN_SetValue takes an NPPVariable: each side is told about a value
// in the other side's numbering.
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void* value);
typedef NPBool (*NPP_GotFocusPtr)(NPP instance, NPFocusDirection direction);
typedef void (*NPP_LostFocusPtr)(NPP instance);
typedef void (*NPP_URLRedirectNotifyPtr)(NPP instance, const char* url, int32_t status,
                                         void* notifyData);
typedef NPError (*NPP_ClearSiteDataPtr)(const char* site, uint64_t flags, uint64_t maxAge);
// Gives an array ended by a null pointer; the browser frees both the array and its strings, so
// they come from NPN_MemAlloc.
typedef char** (*NPP_GetSitesWithDataPtr)(void);
typedef void (*NPP_DidCompositePtr)(NPP instance);

// The browser supplies the memory and the size, and the plug-in fills in the rest in
// NP_GetEntryPoints. As in the browser's table, the order of the members is fixed.
typedef struct _NPPluginFuncs {
  // Read before anything is written: fewer than 60 bytes makes NP_GetEntryPoints refuse the table.
  uint16_t size;
  uint16_t version;
  NPP_NewProcPtr newp;
  NPP_DestroyProcPtr destroy;
  NPP_SetWindowProcPtr setwindow;
  NPP_NewStreamProcPtr newstream;
  NPP_DestroyStreamProcPtr destroystream;
  NPP_StreamAsFileProcPtr asfile;
  NPP_WriteReadyProcPtr writeready;
  NPP_WriteProcPtr write;
  NPP_PrintProcPtr print;
  NPP_HandleEventProcPtr event;
  NPP_URLNotifyProcPtr urlnotify;
  // A data pointer, not a function, but its slot must stay so that getvalue keeps its offset of
  // 52.
  void* javaClass;
  NPP_GetValueProcPtr getvalue;
  NPP_SetValueProcPtr setvalue;
  // A table of the accepted minimum of 60 bytes ends just before this slot. This member and the
  // later ones may be written only if size shows that they are there, or memory past the browser's
  // table is overwritten.
  NPP_GotFocusPtr gotfocus;
  NPP_LostFocusPtr lostfocus;
  NPP_URLRedirectNotifyPtr urlredirectnotify;
  NPP_ClearSiteDataPtr clearsitedata;
  NPP_GetSitesWithDataPtr getsiteswithdata;
  NPP_DidCompositePtr didComposite;
} NPPluginFuncs;

static_assert(offsetof(NPPluginFuncs, newp) == 4, "NPPluginFuncs header");
static_assert(offsetof(NPPluginFuncs, javaClass) == 4 + 11 * 4, "javaClass is the 12th slot");
// setvalue lies at 4 + 13 * 4 = 56 and ends at 60, the smallest size accepted.
static_assert(offsetof(NPPluginFuncs, setvalue) + sizeof(void*) == 60,
              "the fourteen slots from newp to setvalue make 60 bytes");
// 4 + 20 * 4 = 84, six slots more than the accepted minimum.
static_assert(sizeof(NPPluginFuncs) == 84, "NPPluginFuncs with the later slots");

// The entry points a Windows plug-in exports (stdcall, undecorated names).
typedef NPError(OSCALL* NP_GetEntryPointsFunc)(NPPluginFuncs* pFuncs);
// Receives just the browser's table; the plug-in's own table goes through NP_GetEntryPoints.
typedef NPError(OSCALL* NP_InitializeFunc)(NPNetscapeFuncs* bFuncs);
typedef NPError(OSCALL* NP_ShutdownFunc)(void);

// Size a plug-in needs of each table, and what a browser offers.
enum : uint16_t {
  // 56 + 4 = 60. It is computed from setvalue rather than from sizeof, so that a browser without
  // the later slots is still accepted.
  NPPluginFuncsMinimumSize = static_cast<uint16_t>(offsetof(NPPluginFuncs, setvalue) + sizeof(void*)),
  // All 196 bytes are demanded, although CopyBrowserFuncs reads just the first 164; a browser with
  // a shorter table is refused.
  NPNetscapeFuncsFullSize = static_cast<uint16_t>(sizeof(NPNetscapeFuncs)),
};
