// A browser for NPAPI plug-ins, as far as a plug-in can tell: the NPN function
// table, an npruntime with interned identifiers and reference-counted
// objects, memory for strings, and the pages that instances live in.
//
// One Browser is the process's browser at a time (the NPN functions carry no
// browser of their own). It counts every object reference and every memory
// block, so that a test can ask at any point whether anything the plug-in
// was handed or handed over has leaked or been released twice.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "npapi/NpFunctions.h"

namespace host {

class Page;

// Browser calls that a test can make refuse, to reach the plug-in's failure
// paths. Property names in the sets are refused; "*" refuses every name.
struct Refusals {
  bool windowObject = false;  // NPN_GetValue(NPNVWindowNPObject) fails
  bool createObject = false;  // NPN_CreateObject gives null
  bool memAlloc = false;      // NPN_MemAlloc gives null
  std::set<std::string> getProperty;
  std::set<std::string> setProperty;
};

// Ways of real browsers that a test can switch on for one element.
struct BrowserQuirks {
  // The plug-in window is shown and painted before NPP_SetWindow.
  bool paintBeforeSetWindow = false;
  // NPP_SetWindow carries a device context of the element's window
  // (NPWindowTypeDrawable), as a windowless browser does.
  bool giveDeviceContext = false;
  // NPN_GetValue(NPNVdocumentOrigin) fails; window.location still answers.
  bool refuseDocumentOrigin = false;
  // Removing the element invalidates every object made on its instance:
  // script calls on them then fail.
  bool invalidateObjectsOnDestroy = false;
  // Every size change of the element calls NPP_SetWindow again.
  bool setWindowOnResize = false;
};

class Browser {
 public:
  Browser();
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // The browser whose functions the NPN table calls (null when none).
  static Browser* Current();

  // The full table (size 196, version 0.27) handed to NP_Initialize.
  NPNetscapeFuncs FunctionTable() const;

  // --- npruntime ------------------------------------------------------------
  NPIdentifier StringIdentifier(const std::string& name);
  NPIdentifier IntIdentifier(int32_t value);
  bool IsStringIdentifier(NPIdentifier id) const;
  std::string IdentifierName(NPIdentifier id) const;  // "" for int identifiers
  int32_t IdentifierInt(NPIdentifier id) const;

  NPObject* CreateObject(NPP npp, NPClass* aClass);  // refused → null
  NPObject* RetainObject(NPObject* object);
  void ReleaseObject(NPObject* object);
  void ReleaseVariantValue(NPVariant* variant);
  // A copy for the browser's own keeping: strings copied into new blocks,
  // objects retained.
  NPVariant CopyVariant(const NPVariant& value);

  void* MemAlloc(uint32_t size);  // refused → null
  void MemFree(void* block);
  // The characters of a String value, out of this browser's keeping: they
  // are freed when the last owner goes, on whatever thread. The variant is
  // void after. Null (the variant as it was) for anything but a String in a
  // block of this browser's.
  std::shared_ptr<const char> TakeString(NPVariant* variant);

  // --- pages --------------------------------------------------------------------
  void AttachPage(NPP npp, Page* page, const BrowserQuirks* quirks = nullptr);
  void DetachPage(NPP npp);
  Page* PageOf(NPP npp) const;
  // The quirks of an instance's element (the defaults when none were given).
  const BrowserQuirks& QuirksOf(NPP npp) const;
  // Calls the invalidate member of every live object made on npp and makes
  // every later script operation on them fail.
  void InvalidateObjectsOf(NPP npp);
  bool IsInvalidated(NPObject* object) const { return invalidated_.count(object) != 0; }

  // --- what a page's script does with an object ---------------------------------
  // Each returns false where the script would throw; `result` receives a
  // value the caller owns (release it with ReleaseVariantValue).
  bool ScriptGet(NPP npp, NPObject* object, const std::string& name, NPVariant* result);
  bool ScriptSet(NPP npp, NPObject* object, const std::string& name, const NPVariant& value);
  bool ScriptCall(NPP npp, NPObject* object, const std::string& name,
                  const std::vector<NPVariant>& args, NPVariant* result);
  // Whether the object says it has the method (the check before a call).
  bool ScriptHasMethod(NPObject* object, const std::string& name);
  bool ScriptCallDefault(NPP npp, NPObject* object, const std::vector<NPVariant>& args,
                         NPVariant* result);
  bool ScriptNew(NPP npp, NPObject* object, const std::vector<NPVariant>& args,
                 NPVariant* result);

  Refusals refusals;

  // Every NPN_SetProperty the plug-in made, in order.
  struct PropertyWrite {
    NPP npp;
    NPObject* object;
    std::string name;
    NPVariant value;  // strings and objects are not kept: compare type and numbers
    bool accepted;
  };
  std::vector<PropertyWrite> propertyWrites;

  // Counts a call made on an instance that the browser no longer has (one
  // that was destroyed): a real browser would crash there. False for such
  // an instance.
  bool CheckInstance(NPP npp);

  // --- accounting ---------------------------------------------------------------
  bool IsLive(NPObject* object) const;
  uint32_t ReferenceCount(NPObject* object) const;  // 0 for an object not alive
  size_t LiveObjectCount() const;
  size_t OutstandingBlocks() const;
  size_t BadReleases() const { return badReleases_; }
  size_t BadFrees() const { return badFrees_; }
  size_t StaleInstanceCalls() const { return staleInstanceCalls_; }
  // How often the plug-in called an NPN function, by its table member name.
  int CallCount(const std::string& member) const;
  void CountCall(const char* member);
  // Every leaked object or block and every double release or bad free, one
  // line each; empty when all is well.
  std::string Problems() const;

 private:
  struct IdentifierRecord {
    bool isString;
    std::string name;
    int32_t value;
  };
  std::vector<std::unique_ptr<IdentifierRecord>> identifiers_;
  std::map<std::string, NPIdentifier> stringIds_;
  std::map<int32_t, NPIdentifier> intIds_;
  std::set<NPObject*> liveObjects_;
  std::map<void*, uint32_t> blocks_;
  std::map<NPP, Page*> pages_;
  std::map<NPP, const BrowserQuirks*> quirks_;
  std::map<NPObject*, NPP> objectInstances_;  // objects made on an instance
  std::set<NPObject*> invalidated_;
  std::map<std::string, int> calls_;
  size_t badReleases_ = 0;
  size_t badFrees_ = 0;
  size_t staleInstanceCalls_ = 0;
};

// A variant owned by the test, released through the browser when it goes.
class OwnedVariant {
 public:
  explicit OwnedVariant(Browser& browser) : browser_(browser) { VOID_TO_NPVARIANT(value_); }
  ~OwnedVariant() { browser_.ReleaseVariantValue(&value_); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;

  NPVariant* operator&() { return &value_; }
  const NPVariant& get() const { return value_; }
  NPVariantType type() const { return value_.type; }
  std::string AsString() const;  // the UTF-8 bytes of a String, else ""
  int32_t AsInt() const { return value_.value.intValue; }
  NPObject* AsObject() const { return value_.value.objectValue; }
  void Reset() { browser_.ReleaseVariantValue(&value_); }

 private:
  Browser& browser_;
  NPVariant value_;
};

// Argument values for script calls; strings point into the caller's text,
// which must outlive the call (arguments stay the caller's).
NPVariant StringArg(const std::string& utf8);
NPVariant IntArg(int32_t value);
NPVariant DoubleArg(double value);

}  // namespace host
