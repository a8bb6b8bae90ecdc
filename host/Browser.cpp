/*
 * Plays the browser for an NPAPI plug-in and keeps books on what it hands out: interned
 * identifiers, reference-counted objects and string blocks. A release or free that the books do
 * not know is counted instead of carried out, and Problems turns the leftovers and counts into
 * text. The Script operations take the part of a page's script and look an object up in the books
 * before entering its class functions. Instances are known by the pages attached to them, so a
 * call on a detached one can be recognised. The NPN functions reach this state through Current, so
 * a Browser must exist before the plug-in calls them.
 */
#include "host/Browser.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/Page.h"

namespace host {

namespace {
Browser* currentBrowser = nullptr;
}

NPNetscapeFuncs MakeBrowserFunctionTable();  // host/BrowserFunctions.cpp

// The newest Browser takes over as current. An older one does not come back when the newer goes:
// Current is then null.
Browser::Browser() { currentBrowser = this; }

Browser::~Browser() {
  // With A made first and then B, destroying A must leave B current, hence the test.
  if (currentBrowser == this) currentBrowser = nullptr;
}

Browser* Browser::Current() { return currentBrowser; }

// The table holds plain functions that look up Current when called, so it is not bound to this
// Browser.
NPNetscapeFuncs Browser::FunctionTable() const { return MakeBrowserFunctionTable(); }

NPIdentifier Browser::StringIdentifier(const std::string& name) {
  auto found = stringIds_.find(name);
  if (found != stringIds_.end()) return found->second;
  // Each record has its own heap block, so the vector can grow without moving the addresses
  // already given out as identifiers. One name gives one address, which lets a plug-in compare
  // identifiers as pointers.
  identifiers_.push_back(std::make_unique<IdentifierRecord>(IdentifierRecord{true, name, 0}));
  NPIdentifier id = identifiers_.back().get();
  stringIds_[name] = id;
  return id;
}

NPIdentifier Browser::IntIdentifier(int32_t value) {
  auto found = intIds_.find(value);
  if (found != intIds_.end()) return found->second;
  // Numbers have their own map, so 5 and "5" become two different identifiers.
  identifiers_.push_back(std::make_unique<IdentifierRecord>(IdentifierRecord{false, "", value}));
  NPIdentifier id = identifiers_.back().get();
  intIds_[value] = id;
  return id;
}

bool Browser::IsStringIdentifier(NPIdentifier id) const {
  // Apart from null, the pointer is read unchecked: it must come from this Browser's identifier
  // functions.
  return id != nullptr && static_cast<const IdentifierRecord*>(id)->isString;
}

std::string Browser::IdentifierName(NPIdentifier id) const {
  return IsStringIdentifier(id) ? static_cast<const IdentifierRecord*>(id)->name : std::string();
}

int32_t Browser::IdentifierInt(NPIdentifier id) const {
  // String records are made with value 0, so a string identifier answers 0, just like null or the
  // number 0. IsStringIdentifier tells the first of these apart.
  return id != nullptr ? static_cast<const IdentifierRecord*>(id)->value : 0;
}

bool Browser::CheckInstance(NPP npp) {
  // A null npp names no instance and passes without being counted.
  if (npp == nullptr || pages_.count(npp) != 0) return true;
  ++staleInstanceCalls_;
  return false;
}

NPObject* Browser::CreateObject(NPP npp, NPClass* aClass) {
  if (!CheckInstance(npp)) return nullptr;
  if (refusals.createObject || aClass == nullptr) return nullptr;
  // A class with its own allocate may return a larger structure that begins with an NPObject. The
  // calloc fallback pairs with std::free in ReleaseObject.
  NPObject* object = aClass->allocate != nullptr
                         ? aClass->allocate(npp, aClass)
                         : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
  if (object == nullptr) return nullptr;
  object->_class = aClass;
  // This first reference belongs to the caller.
  object->referenceCount = 1;
  liveObjects_.insert(object);
  if (npp != nullptr) objectInstances_[object] = npp;
  return object;
}

NPObject* Browser::RetainObject(NPObject* object) {
  if (object == nullptr) return nullptr;
  if (!IsLive(object)) {
    ++badReleases_;  // a reference taken to an object that is gone
    return object;
  }
  ++object->referenceCount;
  return object;
}

void Browser::ReleaseObject(NPObject* object) {
  if (object == nullptr) return;
  // IsLive only compares the address, so it must come first: the count may be read only once the
  // object is known to exist.
  if (!IsLive(object) || object->referenceCount == 0) {
    ++badReleases_;
    return;
  }
  if (--object->referenceCount > 0) return;
  // The books are cleared before deallocate runs. A call back about this object then finds it
  // gone, and a later object at the same address does not inherit the invalidated mark.
  liveObjects_.erase(object);
  objectInstances_.erase(object);
  invalidated_.erase(object);
  NPClass* aClass = object->_class;
  // A class that has allocate but no deallocate ends up at std::free, so its memory must come from
  // malloc or calloc.
  if (aClass != nullptr && aClass->deallocate != nullptr)
    aClass->deallocate(object);
  else
    std::free(object);
}

void Browser::ReleaseVariantValue(NPVariant* variant) {
  if (variant == nullptr) return;
  if (variant->type == NPVariantType_String) {
    MemFree(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
  } else if (variant->type == NPVariantType_Object) {
    ReleaseObject(variant->value.objectValue);
  }
  // Void owns nothing, so releasing the same variant twice is harmless to the counts.
  VOID_TO_NPVARIANT(*variant);
}

NPVariant Browser::CopyVariant(const NPVariant& value) {
  NPVariant copy = value;
  if (value.type == NPVariantType_String) {
    const NPString& text = value.value.stringValue;
    // The terminator is extra: a text of 5 bytes takes a block of 6, while UTF8Length stays 5.
    auto* block = static_cast<NPUTF8*>(MemAlloc(text.UTF8Length + 1));
    if (block == nullptr) {
      // The copy still points at the source's characters here; left so, releasing it would free
      // the source's block.
      VOID_TO_NPVARIANT(copy);
      return copy;
    }
    if (text.UTF8Length > 0) std::memcpy(block, text.UTF8Characters, text.UTF8Length);
    block[text.UTF8Length] = '\0';
    STRINGN_TO_NPVARIANT(block, text.UTF8Length, copy);
  } else if (value.type == NPVariantType_Object) {
    RetainObject(value.value.objectValue);
  }
  return copy;
}

void* Browser::MemAlloc(uint32_t size) {
  if (refusals.memAlloc) return nullptr;
  // A size of 0 still gets a real byte, so null means refusal or lack of memory. The books keep
  // the size asked for, 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) blocks_[block] = size;
  return block;
}

void Browser::MemFree(void* block) {
  if (block == nullptr) return;
  auto found = blocks_.find(block);
  if (found == blocks_.end()) {
    ++badFrees_;  // never handed out, or freed before
    return;
  }
  blocks_.erase(found);
  std::free(block);
}

std::shared_ptr<const char> Browser::TakeString(NPVariant* variant) {
  if (variant == nullptr || variant->type != NPVariantType_String) return nullptr;
  char* characters = const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters);
  const auto found = blocks_.find(characters);
  if (found == blocks_.end()) return nullptr;
  // Once off the books the block no longer counts as outstanding. The deleter uses std::free and
  // touches no Browser state, so it may run on another thread or after the Browser has gone.
  blocks_.erase(found);
  VOID_TO_NPVARIANT(*variant);
  return std::shared_ptr<const char>(characters, [](const char* block) { std::free(const_cast<char*>(block)); });
}

void Browser::AttachPage(NPP npp, Page* page, const BrowserQuirks* quirks) {
  // Page and quirks are borrowed and must outlive the attachment. Attaching npp again replaces
  // both, and null quirks drop the earlier ones.
  pages_[npp] = page;
  if (quirks != nullptr) quirks_[npp] = quirks;
  else quirks_.erase(npp);
}

void Browser::DetachPage(NPP npp) {
  // From here on CheckInstance counts calls on this npp as stale.
  pages_.erase(npp);
  quirks_.erase(npp);
}

const BrowserQuirks& Browser::QuirksOf(NPP npp) const {
  static const BrowserQuirks none;
  auto found = quirks_.find(npp);
  return found == quirks_.end() ? none : *found->second;
}

void Browser::InvalidateObjectsOf(NPP npp) {
  std::vector<NPObject*> objects;
  // The objects are gathered first because an invalidate function may create or release objects,
  // which changes the map being walked.
  for (const auto& entry : objectInstances_)
    if (entry.second == npp && invalidated_.count(entry.first) == 0) objects.push_back(entry.first);
  for (NPObject* object : objects) {
    // Marked before the callback, so script operations made from within it already fail, and a
    // second pass skips the object.
    invalidated_.insert(object);
    if (object->_class != nullptr && object->_class->invalidate != nullptr)
      object->_class->invalidate(object);
  }
}

Page* Browser::PageOf(NPP npp) const {
  auto found = pages_.find(npp);
  return found == pages_.end() ? nullptr : found->second;
}

bool Browser::ScriptGet(NPP, NPObject* object, const std::string& name, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (!IsLive(object) || IsInvalidated(object)) return false;
  NPClass* c = object->_class;
  NPIdentifier id = StringIdentifier(name);
  // A name the object does not claim reads as undefined, as in a page.
  if (c->hasProperty == nullptr || !c->hasProperty(object, id)) return true;
  return c->getProperty != nullptr && c->getProperty(object, id, result);
}

bool Browser::ScriptSet(NPP, NPObject* object, const std::string& name, const NPVariant& value) {
  // hasProperty is not asked: the object's setProperty decides whether it takes the name.
  if (!IsLive(object) || IsInvalidated(object) || object->_class->setProperty == nullptr)
    return false;
  return object->_class->setProperty(object, StringIdentifier(name), &value);
}

bool Browser::ScriptCall(NPP, NPObject* object, const std::string& name,
                         const std::vector<NPVariant>& args, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (!IsLive(object) || IsInvalidated(object)) return false;
  NPClass* c = object->_class;
  NPIdentifier id = StringIdentifier(name);
  if (c->hasMethod == nullptr || !c->hasMethod(object, id) || c->invoke == nullptr) return false;
  return c->invoke(object, id, args.data(), static_cast<uint32_t>(args.size()), result);
}

bool Browser::ScriptHasMethod(NPObject* object, const std::string& name) {
  if (!IsLive(object) || IsInvalidated(object) || object->_class->hasMethod == nullptr) return false;
  return object->_class->hasMethod(object, StringIdentifier(name));
}

bool Browser::ScriptCallDefault(NPP, NPObject* object, const std::vector<NPVariant>& args,
                                NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (!IsLive(object) || IsInvalidated(object) || object->_class->invokeDefault == nullptr)
    return false;
  return object->_class->invokeDefault(object, args.data(), static_cast<uint32_t>(args.size()),
                                       result);
}

bool Browser::ScriptNew(NPP, NPObject* object, const std::vector<NPVariant>& args,
                        NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  if (!IsLive(object) || IsInvalidated(object)) return false;
  NPClass* c = object->_class;
  // A class of an older structure version ends before the construct member, so the version must be
  // tested before that member is read.
  if (c->structVersion < NP_CLASS_STRUCT_VERSION_CTOR || c->construct == nullptr) return false;
  return c->construct(object, args.data(), static_cast<uint32_t>(args.size()), result);
}

bool Browser::IsLive(NPObject* object) const { return liveObjects_.count(object) != 0; }

uint32_t Browser::ReferenceCount(NPObject* object) const {
  return IsLive(object) ? object->referenceCount : 0;
}

size_t Browser::LiveObjectCount() const { return liveObjects_.size(); }

size_t Browser::OutstandingBlocks() const { return blocks_.size(); }

int Browser::CallCount(const std::string& member) const {
  auto found = calls_.find(member);
  return found == calls_.end() ? 0 : found->second;
}

void Browser::CountCall(const char* member) { ++calls_[member]; }

// Identifiers are not reported, since they live as long as the Browser.
std::string Browser::Problems() const {
  std::ostringstream out;
  for (NPObject* o : liveObjects_)
    out << "object " << o << " still alive with " << o->referenceCount << " reference(s)\n";
  for (const auto& block : blocks_)
    out << "memory block " << block.first << " of " << block.second << " byte(s) not freed\n";
  if (badReleases_ != 0) out << badReleases_ << " release(s) of an object that was gone\n";
  if (badFrees_ != 0) out << badFrees_ << " free(s) of a block not handed out\n";
  if (staleInstanceCalls_ != 0)
    out << staleInstanceCalls_ << " call(s) on an instance that was destroyed\n";
  return out.str();
}

std::string OwnedVariant::AsString() const {
  if (value_.type != NPVariantType_String) return std::string();
  const NPString& s = value_.value.stringValue;
  // Built from the length, so zero bytes inside the text are kept and no terminator is needed.
  return std::string(s.UTF8Characters, s.UTF8Length);
}

NPVariant StringArg(const std::string& utf8) {
  NPVariant v;
  // These characters are not in a browser block, so passing the variant to ReleaseVariantValue
  // would count as a bad free.
  STRINGN_TO_NPVARIANT(utf8.data(), static_cast<uint32_t>(utf8.size()), v);
  return v;
}

NPVariant IntArg(int32_t value) {
  NPVariant v;
  INT32_TO_NPVARIANT(value, v);
  return v;
}

NPVariant DoubleArg(double value) {
  NPVariant v;
  DOUBLE_TO_NPVARIANT(value, v);
  return v;
}

}  // namespace host
