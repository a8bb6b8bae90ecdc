#include "host/Page.h"

#include <new>

#include "host/HostWindows.h"

namespace host {
namespace {

// Objects of the page's own classes: the window object and page functions.
struct PageObject : NPObject {
  Page* page;
  std::string functionName;  // page functions only
};

NPObject* AllocatePageObject(NPP, NPClass*) { return new (std::nothrow) PageObject(); }
void DeallocatePageObject(NPObject* object) { delete static_cast<PageObject*>(object); }
Page* PageOfObject(NPObject* object) { return static_cast<PageObject*>(object)->page; }

bool WindowHasMethod(NPObject* object, NPIdentifier name) {
  Page* page = PageOfObject(object);
  return page != nullptr && page->HasWindowProperty(name);
}
bool WindowInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                  NPVariant* result) {
  Page* page = PageOfObject(object);
  return page != nullptr && page->InvokeWindowFunction(name, args, argCount, result);
}
bool WindowHasProperty(NPObject* object, NPIdentifier name) {
  Page* page = PageOfObject(object);
  return page != nullptr && page->HasWindowProperty(name);
}
bool WindowGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
  Page* page = PageOfObject(object);
  return page != nullptr && page->GetWindowProperty(name, result);
}
bool WindowSetProperty(NPObject* object, NPIdentifier name, const NPVariant* value) {
  Page* page = PageOfObject(object);
  return page != nullptr && value != nullptr && page->SetWindowProperty(name, *value);
}
bool WindowRemoveProperty(NPObject* object, NPIdentifier name) {
  Page* page = PageOfObject(object);
  return page != nullptr && page->RemoveWindowProperty(name);
}

NPClass windowClass = {NP_CLASS_STRUCT_VERSION_CTOR,
                       AllocatePageObject,
                       DeallocatePageObject,
                       nullptr,
                       WindowHasMethod,
                       WindowInvoke,
                       nullptr,
                       WindowHasProperty,
                       WindowGetProperty,
                       WindowSetProperty,
                       WindowRemoveProperty,
                       nullptr,
                       nullptr};

bool FunctionInvokeDefault(NPObject* object, const NPVariant* args, uint32_t argCount,
                           NPVariant* result) {
  auto* function = static_cast<PageObject*>(object);
  VOID_TO_NPVARIANT(*result);
  if (function->page == nullptr) return false;  // the page has gone
  function->page->RecordCall(function->functionName, args, argCount);
  return true;
}

NPClass functionClass = {NP_CLASS_STRUCT_VERSION_CTOR,
                         AllocatePageObject,
                         DeallocatePageObject,
                         nullptr,
                         nullptr,
                         nullptr,
                         FunctionInvokeDefault,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr};

// window.location: a plain object of string properties, made afresh at
// every read so that it holds nothing of the page.
struct LocationObject : NPObject {
  PageAddress address;
};

NPObject* AllocateLocation(NPP, NPClass*) { return new (std::nothrow) LocationObject(); }
void DeallocateLocation(NPObject* object) { delete static_cast<LocationObject*>(object); }

const std::string* LocationField(NPObject* object, NPIdentifier name) {
  const PageAddress& a = static_cast<LocationObject*>(object)->address;
  Browser* browser = Browser::Current();
  const std::string key = browser != nullptr ? browser->IdentifierName(name) : std::string();
  if (key == "href") return &a.href;
  if (key == "protocol") return &a.protocol;
  if (key == "host") return &a.host;
  return nullptr;
}
bool LocationHasProperty(NPObject* object, NPIdentifier name) {
  return LocationField(object, name) != nullptr;
}
bool LocationGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  const std::string* field = LocationField(object, name);
  if (field == nullptr) return true;
  *result = Browser::Current()->CopyVariant(StringArg(*field));
  return true;
}

NPClass locationClass = {NP_CLASS_STRUCT_VERSION_CTOR,
                         AllocateLocation,
                         DeallocateLocation,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         LocationHasProperty,
                         LocationGetProperty,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr};

}  // namespace

Page::Page(Browser& browser) : browser_(browser) {
  SetLocation("http://localhost/");
  window_ = browser_.CreateObject(nullptr, &windowClass);
  if (window_ != nullptr) static_cast<PageObject*>(window_)->page = this;
  browserWindow_ = CreateBrowserWindow();
}

Page::~Page() {
  Unload();
  if (window_ != nullptr) {
    static_cast<PageObject*>(window_)->page = nullptr;
    browser_.ReleaseObject(window_);
    window_ = nullptr;
  }
  if (browserWindow_ != nullptr) DestroyWindow(browserWindow_);
}

void Page::DefineFunction(const std::string& name) {
  NPObject* function = browser_.CreateObject(nullptr, &functionClass);
  if (function == nullptr) return;
  static_cast<PageObject*>(function)->page = this;
  static_cast<PageObject*>(function)->functionName = name;
  NPVariant value;
  OBJECT_TO_NPVARIANT(function, value);
  SetWindowProperty(browser_.StringIdentifier(name), value);
  browser_.ReleaseObject(function);  // the property holds it now
}

const std::vector<RecordedCall>& Page::CallsOf(const std::string& name) const {
  static const std::vector<RecordedCall> none;
  auto found = calls_.find(name);
  return found == calls_.end() ? none : found->second;
}

void Page::SetReadOnlyProperty(const std::string& name, const NPVariant& value) {
  RemoveWindowProperty(browser_.StringIdentifier(name));
  properties_[name] = PropertySlot{browser_.CopyVariant(value), true};
}

void Page::SetLocation(const std::string& href) {
  location_ = ParsePageAddress(href);
  documentOrigin_ = location_.origin;
}

bool Page::HasProperty(const std::string& name) const { return properties_.count(name) != 0; }

NPVariant Page::Property(const std::string& name) const {
  auto found = properties_.find(name);
  if (found != properties_.end()) return found->second.value;
  NPVariant none;
  VOID_TO_NPVARIANT(none);
  return none;
}

void Page::Unload() {
  // Taken out first: releasing a value may run plug-in code that reaches
  // back into the page.
  std::map<std::string, PropertySlot> dropped;
  dropped.swap(properties_);
  for (auto& entry : dropped) browser_.ReleaseVariantValue(&entry.second.value);
}

bool Page::GetWindowProperty(NPIdentifier name, NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  const std::string key = browser_.IdentifierName(name);
  if (key == "window") {
    OBJECT_TO_NPVARIANT(browser_.RetainObject(window_), *result);
    return true;
  }
  auto found = properties_.find(key);
  if (found != properties_.end()) {
    *result = browser_.CopyVariant(found->second.value);
  } else if (key == "location") {
    NPObject* location = browser_.CreateObject(nullptr, &locationClass);
    if (location == nullptr) return false;
    static_cast<LocationObject*>(location)->address = location_;
    OBJECT_TO_NPVARIANT(location, *result);  // the reader's reference
  }
  return true;  // an absent property reads as undefined
}

bool Page::SetWindowProperty(NPIdentifier name, const NPVariant& value) {
  const std::string key = browser_.IdentifierName(name);
  if (key.empty() || key == "window") return false;
  auto found = properties_.find(key);
  if (found != properties_.end()) {
    if (found->second.readOnly) return true;  // silently ignored, as by a page
    NPVariant old = found->second.value;
    found->second.value = browser_.CopyVariant(value);
    browser_.ReleaseVariantValue(&old);
    return true;
  }
  properties_[key] = PropertySlot{browser_.CopyVariant(value), false};
  return true;
}

bool Page::RemoveWindowProperty(NPIdentifier name) {
  auto found = properties_.find(browser_.IdentifierName(name));
  if (found == properties_.end()) return true;
  NPVariant old = found->second.value;
  properties_.erase(found);
  browser_.ReleaseVariantValue(&old);
  return true;
}

bool Page::HasWindowProperty(NPIdentifier name) const {
  const std::string key = browser_.IdentifierName(name);
  return key == "window" || key == "location" || properties_.count(key) != 0;
}

bool Page::InvokeWindowFunction(NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                NPVariant* result) {
  VOID_TO_NPVARIANT(*result);
  auto found = properties_.find(browser_.IdentifierName(name));
  if (found == properties_.end() || !NPVARIANT_IS_OBJECT(found->second.value))
    return false;  // not defined: the call fails in the page
  NPObject* function = NPVARIANT_TO_OBJECT(found->second.value);
  if (function->_class->invokeDefault == nullptr) return false;
  browser_.RetainObject(function);
  const bool ok = function->_class->invokeDefault(function, args, argCount, result);
  browser_.ReleaseObject(function);
  return ok;
}

void Page::RecordCall(const std::string& function, const NPVariant* args, uint32_t argCount) {
  RecordedCall call;
  for (uint32_t i = 0; i < argCount; ++i) {
    RecordedValue v;
    v.type = args[i].type;
    switch (args[i].type) {
      case NPVariantType_Bool:
        v.boolValue = args[i].value.boolValue;
        break;
      case NPVariantType_Int32:
        v.intValue = args[i].value.intValue;
        break;
      case NPVariantType_Double:
        v.doubleValue = args[i].value.doubleValue;
        break;
      case NPVariantType_String:
        v.stringValue.assign(args[i].value.stringValue.UTF8Characters,
                             args[i].value.stringValue.UTF8Length);
        break;
      case NPVariantType_Object:
        v.objectValue = args[i].value.objectValue;
        break;
      default:
        break;
    }
    call.args.push_back(v);
  }
  call.order = callsRecorded_++;
  if (listener_) {
    listener_(function, call);
    return;
  }
  calls_[function].push_back(call);
}

}  // namespace host
