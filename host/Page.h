// A page: its window object with script properties, the page functions a
// test defines (each call is recorded), and the browser window that the
// page's plug-in windows are children of.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/Browser.h"
#include "host/PageLocation.h"

namespace host {

// A script value as a page function received it, copied out of the call.
struct RecordedValue {
  NPVariantType type = NPVariantType_Void;
  bool boolValue = false;
  int32_t intValue = 0;
  double doubleValue = 0;
  std::string stringValue;  // the String's bytes, exactly as passed
  NPObject* objectValue = nullptr;  // not retained: for comparison only
};

struct RecordedCall {
  std::vector<RecordedValue> args;
  // Position among all page-function calls of the page (0 for the first), so
  // that calls of different functions can be put back in the order they came.
  size_t order = 0;
};

class Page {
 public:
  explicit Page(Browser& browser);
  ~Page();  // unloads
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  Browser& browser() { return browser_; }
  // The page's window object (not retained for the caller). Its property
  // "window" is the object itself.
  NPObject* WindowObject() const { return window_; }
  HWND BrowserWindow() const { return browserWindow_; }

  // Defines window.<name> as a page function that records its calls.
  void DefineFunction(const std::string& name);
  const std::vector<RecordedCall>& CallsOf(const std::string& name) const;
  // Hands every page-function call to `listener` as it is made instead of
  // keeping it for CallsOf, so that a page that lives long keeps nothing.
  using CallListener = std::function<void(const std::string& function, const RecordedCall& call)>;
  void SetCallListener(CallListener listener) { listener_ = std::move(listener); }
  // Makes window.<name> hold `value` and ignore every later assignment, as a
  // read-only property of a page does.
  void SetReadOnlyProperty(const std::string& name, const NPVariant& value);

  // The page's address: window.location (href, protocol, host) and the
  // origin that NPN_GetValue(NPNVdocumentOrigin) answers. A new page is at
  // "http://localhost/".
  void SetLocation(const std::string& href);
  // Overrides the origin answer alone; "" makes the browser have none.
  void SetDocumentOrigin(const std::string& origin) { documentOrigin_ = origin; }
  const PageAddress& Location() const { return location_; }
  const std::string& DocumentOrigin() const { return documentOrigin_; }

  bool HasProperty(const std::string& name) const;
  // The value of window.<name> (borrowed; Void when absent).
  NPVariant Property(const std::string& name) const;

  // Drops every property (their references and blocks go back), as leaving
  // the page does; the window object goes when its last reference does.
  void Unload();

  // Called by the window object's class.
  bool GetWindowProperty(NPIdentifier name, NPVariant* result);
  bool SetWindowProperty(NPIdentifier name, const NPVariant& value);
  bool RemoveWindowProperty(NPIdentifier name);
  bool HasWindowProperty(NPIdentifier name) const;
  bool InvokeWindowFunction(NPIdentifier name, const NPVariant* args, uint32_t argCount,
                            NPVariant* result);
  void RecordCall(const std::string& function, const NPVariant* args, uint32_t argCount);

 private:
  struct PropertySlot {
    NPVariant value;
    bool readOnly = false;
  };
  Browser& browser_;
  NPObject* window_ = nullptr;
  HWND browserWindow_ = nullptr;
  std::map<std::string, PropertySlot> properties_;
  std::map<std::string, std::vector<RecordedCall>> calls_;
  size_t callsRecorded_ = 0;
  CallListener listener_;
  PageAddress location_;
  std::string documentOrigin_;
};

}  // namespace host
