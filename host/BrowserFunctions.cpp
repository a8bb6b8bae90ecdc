// The NPN functions of the browser's table. Each one counts its call and
// hands the work to the current Browser; functions that a page would
// need a network or a real document for refuse.
#include <cstdlib>
#include <cstring>

#include "host/Browser.h"
#include "host/Page.h"

namespace host {
namespace {

// The way in for each table function. The count is taken before any argument is looked at, so
// calls that are then refused count too. The member text is the key that CallCount is asked with.
Browser& B(const char* member) {
  Browser* browser = Browser::Current();
  // With no Browser there is nothing to count on and no reference to return, so the process ends
  // here.
  if (browser == nullptr) std::abort();  // a plug-in calling after the browser went
  browser->CountCall(member);
  return *browser;
}

// An int identifier has the name "", so it is refused only by "*" or by an empty entry in the set.
bool Refused(const std::set<std::string>& names, Browser& b, NPIdentifier id) {
  return names.count("*") != 0 || names.count(b.IdentifierName(id)) != 0;
}

NPError GetURL(NPP, const char*, const char*) {
  B("geturl");
  // The error is the whole answer: no stream is opened and nothing is delivered later.
  return NPERR_GENERIC_ERROR;
}
NPError PostURL(NPP, const char*, const char*, uint32_t, const char*, NPBool) {
  B("posturl");
  return NPERR_GENERIC_ERROR;
}
NPError RequestRead(NPStream*, NPByteRange*) {
  B("requestread");
  return NPERR_GENERIC_ERROR;
}
NPError NewStream(NPP, NPMIMEType, const char*, NPStream**) {
  B("newstream");
  return NPERR_GENERIC_ERROR;
}
int32_t Write(NPP, NPStream*, int32_t, void*) {
  B("write");
  // NPN_Write reports bytes written, so a failure has to be negative; 0 would read as nothing
  // taken yet.
  return -1;
}
NPError DestroyStream(NPP, NPStream*, NPReason) {
  B("destroystream");
  return NPERR_GENERIC_ERROR;
}
void Status(NPP, const char*) { B("status"); }
const char* UserAgent(NPP) {
  B("uagent");
  // A string literal, which the plug-in must not free.
  return "npVistrel host";
}
// Goes through the Browser's books, so a block the plug-in forgets shows up in Problems.
void* MemAlloc(uint32_t size) { return B("memalloc").MemAlloc(size); }
void MemFree(void* block) { B("memfree").MemFree(block); }
uint32_t MemFlush(uint32_t) {
  B("memflush");
  return 0;
}
void ReloadPlugins(NPBool) { B("reloadplugins"); }
void* GetJavaEnv() {
  B("getJavaEnv");
  return nullptr;
}
void* GetJavaPeer(NPP) {
  B("getJavaPeer");
  return nullptr;
}
NPError GetURLNotify(NPP, const char*, const char*, void*) {
  B("geturlnotify");
  // As the request fails at once, no NPP_URLNotify follows and the plug-in keeps charge of its
  // notify data.
  return NPERR_GENERIC_ERROR;
}
NPError PostURLNotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
  B("posturlnotify");
  return NPERR_GENERIC_ERROR;
}

NPError GetValue(NPP npp, NPNVariable variable, void* value) {
  Browser& b = B("getvalue");
  // Tested once for the whole switch, because each case that succeeds writes through value.
  if (value == nullptr) return NPERR_INVALID_PARAM;
  switch (variable) {
    case NPNVWindowNPObject: {
      // A destroyed instance gets the instance error and raises the stale count. A null npp passes
      // this test and is left to the page lookup.
      if (!b.CheckInstance(npp)) return NPERR_INVALID_INSTANCE_ERROR;
      Page* page = b.PageOf(npp);
      // Failing before the retain leaves the window object's count as it was. On success the
      // plug-in receives a reference of its own and must release it.
      if (b.refusals.windowObject || page == nullptr) return NPERR_GENERIC_ERROR;
      *static_cast<NPObject**>(value) = b.RetainObject(page->WindowObject());
      return NPERR_NO_ERROR;
    }
    case NPNVdocumentOrigin: {
      if (!b.CheckInstance(npp)) return NPERR_INVALID_INSTANCE_ERROR;
      Page* page = b.PageOf(npp);
      // The page is tested first because the last condition reads through it. A page with an empty
      // origin fails in the same way as one whose quirk refuses it.
      if (page == nullptr || b.QuirksOf(npp).refuseDocumentOrigin ||
          page->DocumentOrigin().empty())
        return NPERR_GENERIC_ERROR;
      const std::string& origin = page->DocumentOrigin();
      // Room for the terminator: an origin of 14 characters takes 15 bytes. Taking the block from
      // the Browser lets NPN_MemFree recognise it later and lets the memAlloc refusal reach this
      // path, but it does not add to the "memalloc" call count.
      auto* text = static_cast<char*>(b.MemAlloc(static_cast<uint32_t>(origin.size() + 1)));
      if (text == nullptr) return NPERR_OUT_OF_MEMORY_ERROR;
      std::memcpy(text, origin.c_str(), origin.size() + 1);
      *static_cast<char**>(value) = text;  // the plug-in frees it
      return NPERR_NO_ERROR;
    }
    // Answered without looking at the instance, so it works for a null npp too.
    case NPNVjavascriptEnabledBool:
      *static_cast<NPBool*>(value) = 1;
      return NPERR_NO_ERROR;
    case NPNVnetscapeWindow: {
      Page* page = b.PageOf(npp);
      if (page == nullptr) return NPERR_GENERIC_ERROR;
      *static_cast<void**>(value) = page->BrowserWindow();
      return NPERR_NO_ERROR;
    }
    // Other variables fail with value left unwritten, so the plug-in must look at the error before
    // reading it.
    default:
      return NPERR_GENERIC_ERROR;
  }
}

NPError SetValue(NPP, NPPVariable, void*) {
  B("setvalue");
  // Reports success but stores nothing, so a setting made here changes nothing in the Browser.
  return NPERR_NO_ERROR;
}
// Redraw requests are only counted; no paint comes from them.
void InvalidateRect(NPP, NPRect*) { B("invalidaterect"); }
void InvalidateRegion(NPP, NPRegion) { B("invalidateregion"); }
void ForceRedraw(NPP) { B("forceredraw"); }

NPIdentifier GetStringIdentifier(const NPUTF8* name) {
  Browser& b = B("getstringidentifier");
  // A null name must be caught here, since a std::string cannot be built from null.
  return name == nullptr ? nullptr : b.StringIdentifier(name);
}
void GetStringIdentifiers(const NPUTF8** names, int32_t count, NPIdentifier* ids) {
  Browser& b = B("getstringidentifiers");
  // A null name gives a null identifier in its own slot and the rest carry on. A count of 0 or
  // less writes nothing.
  for (int32_t i = 0; i < count; ++i)
    ids[i] = names[i] == nullptr ? nullptr : b.StringIdentifier(names[i]);
}
NPIdentifier GetIntIdentifier(int32_t value) { return B("getintidentifier").IntIdentifier(value); }
bool IdentifierIsString(NPIdentifier id) {
  return B("identifierisstring").IsStringIdentifier(id);
}
NPUTF8* UTF8FromIdentifier(NPIdentifier id) {
  Browser& b = B("utf8fromidentifier");
  // An int identifier has no text and gives null, which the caller also sees when memory is
  // refused.
  if (!b.IsStringIdentifier(id)) return nullptr;
  const std::string name = b.IdentifierName(id);
  auto* block = static_cast<NPUTF8*>(b.MemAlloc(static_cast<uint32_t>(name.size() + 1)));
  if (block != nullptr) std::memcpy(block, name.c_str(), name.size() + 1);
  return block;  // the caller frees it with NPN_MemFree
}
int32_t IntFromIdentifier(NPIdentifier id) { return B("intfromidentifier").IdentifierInt(id); }

NPObject* CreateObject(NPP npp, NPClass* aClass) {
  return B("createobject").CreateObject(npp, aClass);
}
NPObject* RetainObject(NPObject* object) { return B("retainobject").RetainObject(object); }
void ReleaseObject(NPObject* object) { B("releaseobject").ReleaseObject(object); }

// Unlike ScriptCall, this asks neither hasMethod nor whether the object was invalidated: the
// object's invoke decides about the name.
bool Invoke(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* args,
            uint32_t argCount, NPVariant* result) {
  Browser& b = B("invoke");
  // Set before the checks, so a failed call still leaves a value that can be released. result
  // itself must not be null.
  VOID_TO_NPVARIANT(*result);
  // Comes before the object test, so a call on a destroyed instance is counted even when the
  // object is gone as well.
  if (!b.CheckInstance(npp)) return false;
  if (!b.IsLive(object) || object->_class->invoke == nullptr) return false;
  return object->_class->invoke(object, name, args, argCount, result);
}
// The instance is ignored here, so a call on a destroyed one does not raise the stale count; only
// the object is checked.
bool InvokeDefault(NPP, NPObject* object, const NPVariant* args, uint32_t argCount,
                   NPVariant* result) {
  Browser& b = B("invokeDefault");
  VOID_TO_NPVARIANT(*result);
  if (!b.IsLive(object) || object->_class->invokeDefault == nullptr) return false;
  return object->_class->invokeDefault(object, args, argCount, result);
}
bool Evaluate(NPP, NPObject*, NPString*, NPVariant* result) {
  B("evaluate");
  VOID_TO_NPVARIANT(*result);
  // There is no script engine behind this, so evaluation fails with a void result.
  return false;
}
bool GetProperty(NPP npp, NPObject* object, NPIdentifier name, NPVariant* result) {
  Browser& b = B("getproperty");
  VOID_TO_NPVARIANT(*result);
  if (!b.CheckInstance(npp)) return false;
  // A refused name is turned away before the object's class sees it, so the getter has no chance
  // to act.
  if (Refused(b.refusals.getProperty, b, name)) return false;
  if (!b.IsLive(object) || object->_class->getProperty == nullptr) return false;
  return object->_class->getProperty(object, name, result);
}
bool SetProperty(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* value) {
  Browser& b = B("setproperty");
  bool accepted = false;
  // The order matters: the instance is checked first so that a stale call is counted even for a
  // refused name, and the object must be live before its class is read.
  if (b.CheckInstance(npp) && !Refused(b.refusals.setProperty, b, name) && b.IsLive(object) &&
      object->_class->setProperty != nullptr)
    accepted = object->_class->setProperty(object, name, value);
  NPVariant written;
  VOID_TO_NPVARIANT(written);
  // A shallow copy with no reference taken, so recording leaves the object counts and the block
  // books alone. A null value is recorded as void.
  if (value != nullptr) written = *value;
  // Failed writes are recorded too. The entry is added after the setter has run, so writes that
  // the setter itself makes through the table come before it in the list.
  b.propertyWrites.push_back({npp, object, b.IdentifierName(name), written, accepted});
  return accepted;
}
bool RemoveProperty(NPP, NPObject* object, NPIdentifier name) {
  Browser& b = B("removeproperty");
  if (!b.IsLive(object) || object->_class->removeProperty == nullptr) return false;
  return object->_class->removeProperty(object, name);
}
bool HasProperty(NPP, NPObject* object, NPIdentifier name) {
  Browser& b = B("hasproperty");
  if (!b.IsLive(object) || object->_class->hasProperty == nullptr) return false;
  return object->_class->hasProperty(object, name);
}
bool HasMethod(NPP, NPObject* object, NPIdentifier name) {
  Browser& b = B("hasmethod");
  if (!b.IsLive(object) || object->_class->hasMethod == nullptr) return false;
  return object->_class->hasMethod(object, name);
}
void ReleaseVariantValue(NPVariant* variant) {
  B("releasevariantvalue").ReleaseVariantValue(variant);
}
// The message is dropped; only the number of calls remains.
void SetException(NPObject*, const NPUTF8*) { B("setexception"); }
void PushPopupsEnabledState(NPP, NPBool) { B("pushpopupsenabledstate"); }
void PopPopupsEnabledState(NPP) { B("poppopupsenabledstate"); }
bool Enumerate(NPP, NPObject* object, NPIdentifier** ids, uint32_t* count) {
  Browser& b = B("enumerate");
  // The version is tested before enumerate is read, because an older class structure ends before
  // that member. On this failure ids and count stay unwritten.
  if (!b.IsLive(object) || object->_class->structVersion < NP_CLASS_STRUCT_VERSION_ENUM ||
      object->_class->enumerate == nullptr)
    return false;
  return object->_class->enumerate(object, ids, count);
}
void PluginThreadAsyncCall(NPP, void (*func)(void*), void* userData) {
  B("pluginthreadasynccall");
  // Runs at once, on the calling thread and before this returns, with nothing queued. Called from
  // a worker thread, func runs on that worker; a lock held by the caller is still held while func
  // runs.
  if (func != nullptr) func(userData);
}
bool Construct(NPP, NPObject* object, const NPVariant* args, uint32_t argCount,
               NPVariant* result) {
  Browser& b = B("construct");
  VOID_TO_NPVARIANT(*result);
  // Same rule as for enumerate: construct exists only from the constructor version of the class
  // structure on.
  if (!b.IsLive(object) || object->_class->structVersion < NP_CLASS_STRUCT_VERSION_CTOR ||
      object->_class->construct == nullptr)
    return false;
  return object->_class->construct(object, args, argCount, result);
}
NPError GetValueForURL(NPP, NPNURLVariable, const char*, char**, uint32_t*) {
  B("getvalueforurl");
  // The output pointers are left unwritten, so there is nothing for the plug-in to free.
  return NPERR_GENERIC_ERROR;
}
NPError SetValueForURL(NPP, NPNURLVariable, const char*, const char*, uint32_t) {
  B("setvalueforurl");
  return NPERR_GENERIC_ERROR;
}
NPError GetAuthenticationInfo(NPP, const char*, const char*, int32_t, const char*, const char*,
                              char**, uint32_t*, char**, uint32_t*) {
  B("getauthenticationinfo");
  return NPERR_GENERIC_ERROR;
}

}  // namespace

NPNetscapeFuncs MakeBrowserFunctionTable() {
  // Zeroed first, so a member without an assignment below is null and a plug-in can test for it.
  NPNetscapeFuncs f = {};
  // Tells the plug-in how far the table reaches, so it can check that a later member is present
  // before reading it.
  f.size = sizeof(NPNetscapeFuncs);
  // The major version sits in the high byte and the minor in the low one: (0 << 8) | 27 is 27,
  // read as 0.27.
  f.version = (0 << 8) | 27;
  // Each function passes its member name to B, spelled as here, capitals included (getJavaEnv,
  // invokeDefault). A new entry must keep the two alike, or CallCount will answer 0 for it.
  f.geturl = GetURL;
  f.posturl = PostURL;
  f.requestread = RequestRead;
  f.newstream = NewStream;
  f.write = Write;
  f.destroystream = DestroyStream;
  f.status = Status;
  f.uagent = UserAgent;
  f.memalloc = MemAlloc;
  f.memfree = MemFree;
  f.memflush = MemFlush;
  f.reloadplugins = ReloadPlugins;
  f.getJavaEnv = GetJavaEnv;
  f.getJavaPeer = GetJavaPeer;
  f.geturlnotify = GetURLNotify;
  f.posturlnotify = PostURLNotify;
  f.getvalue = GetValue;
  f.setvalue = SetValue;
  f.invalidaterect = InvalidateRect;
  f.invalidateregion = InvalidateRegion;
  f.forceredraw = ForceRedraw;
  f.getstringidentifier = GetStringIdentifier;
  f.getstringidentifiers = GetStringIdentifiers;
  f.getintidentifier = GetIntIdentifier;
  f.identifierisstring = IdentifierIsString;
  f.utf8fromidentifier = UTF8FromIdentifier;
  f.intfromidentifier = IntFromIdentifier;
  f.createobject = CreateObject;
  f.retainobject = RetainObject;
  f.releaseobject = ReleaseObject;
  f.invoke = Invoke;
  f.invokeDefault = InvokeDefault;
  f.evaluate = Evaluate;
  f.getproperty = GetProperty;
  f.setproperty = SetProperty;
  f.removeproperty = RemoveProperty;
  f.hasproperty = HasProperty;
  f.hasmethod = HasMethod;
  f.releasevariantvalue = ReleaseVariantValue;
  f.setexception = SetException;
  f.pushpopupsenabledstate = PushPopupsEnabledState;
  f.poppopupsenabledstate = PopPopupsEnabledState;
  f.enumerate = Enumerate;
  f.pluginthreadasynccall = PluginThreadAsyncCall;
  f.construct = Construct;
  f.getvalueforurl = GetValueForURL;
  f.setvalueforurl = SetValueForURL;
  f.getauthenticationinfo = GetAuthenticationInfo;
  // Returned by value: the caller's copy does not depend on any Browser, only on one being current
  // when an entry is called.
  return f;
}

}  // namespace host
