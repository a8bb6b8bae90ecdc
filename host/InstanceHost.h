// One embedding element: drives a plug-in instance through its NPP callbacks
// on a page, with a real Win32 window as the plug-in window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/Page.h"
#include "host/PluginModule.h"

namespace host {

class InstanceHost {
 public:
  InstanceHost(PluginModule& module, Page& page);
  ~InstanceHost();  // destroys a live instance and the window
  InstanceHost(const InstanceHost&) = delete;
  InstanceHost& operator=(const InstanceHost&) = delete;

  NPP npp() { return &npp_; }
  bool IsLive() const { return live_; }

  // NPP_New with the element's attributes as name/value pairs.
  NPError New(const std::string& mimeType = "application/Halvane",
              const std::vector<std::pair<std::string, std::string>>& attributes = {});
  // NPP_SetWindow with the element's own window, made on the first call as a
  // child of the page's browser window and sized to width by height (a
  // device context of it with quirks.giveDeviceContext).
  NPError SetWindow(int width, int height);
  // The element changes size; NPP_SetWindow follows only with
  // quirks.setWindowOnResize, as some browsers do and others do not.
  void Resize(int width, int height);
  // NPP_SetWindow with any handle (null included), for the browser's quirks.
  NPError SetWindowHandle(HWND window, int width, int height);
  // NPP_GetValue(NPPVpluginScriptableNPObject); the caller receives a
  // reference to release.
  NPError GetScriptableObject(NPObject** object);
  NPError GetValue(NPPVariable variable, void* value);
  // New, SetWindow and GetScriptableObject, as a page's element comes to
  // life; the caller receives the object's reference. On failure the reason
  // ("NPP_New failed: NPError 1") in error.
  bool Open(const std::string& mimeType, int width, int height, NPObject** object,
            std::string* error);
  NPError Destroy();

  HWND Window() const { return window_; }

  // The ways of the browser this element lives in; set before New.
  BrowserQuirks quirks;
  // Handles every message waiting for this thread's windows.
  static void PumpMessages();

 private:
  PluginModule& module_;
  Page& page_;
  NPP_t npp_ = {};
  bool live_ = false;
  HWND window_ = nullptr;
  HDC windowDc_ = nullptr;  // handed over with quirks.giveDeviceContext
  NPWindow npWindow_ = {};
};

}  // namespace host
