#include "host/InstanceHost.h"

#include "host/HostWindows.h"

namespace host {

InstanceHost::InstanceHost(PluginModule& module, Page& page) : module_(module), page_(page) {
  npp_.ndata = this;
}

InstanceHost::~InstanceHost() {
  if (live_) Destroy();
  if (windowDc_ != nullptr) ReleaseDC(window_, windowDc_);
  if (window_ != nullptr) DestroyWindow(window_);
}

NPError InstanceHost::New(const std::string& mimeType,
                          const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::vector<char*> names;
  std::vector<char*> values;
  for (const auto& a : attributes) {
    names.push_back(const_cast<char*>(a.first.c_str()));
    values.push_back(const_cast<char*>(a.second.c_str()));
  }
  page_.browser().AttachPage(&npp_, &page_, &quirks);
  const NPError result = module_.PluginFuncs().newp(
      const_cast<char*>(mimeType.c_str()), &npp_, NP_EMBED, static_cast<int16_t>(names.size()),
      names.data(), values.data(), nullptr);
  live_ = result == NPERR_NO_ERROR;
  if (!live_) page_.browser().DetachPage(&npp_);
  return result;
}

NPError InstanceHost::SetWindow(int width, int height) {
  if (window_ == nullptr) {
    window_ = CreatePluginWindow(page_.BrowserWindow(), width, height);
    // The browser's own message loop has painted the new window already.
    if (quirks.paintBeforeSetWindow && window_ != nullptr) UpdateWindow(window_);
  } else {
    MoveWindow(window_, 0, 0, width, height, TRUE);
  }
  if (!quirks.giveDeviceContext) return SetWindowHandle(window_, width, height);
  if (windowDc_ == nullptr && window_ != nullptr) windowDc_ = GetDC(window_);
  return SetWindowHandle(reinterpret_cast<HWND>(windowDc_), width, height);
}

void InstanceHost::Resize(int width, int height) {
  if (window_ == nullptr) return;
  MoveWindow(window_, 0, 0, width, height, TRUE);
  if (quirks.setWindowOnResize) SetWindow(width, height);
}

NPError InstanceHost::SetWindowHandle(HWND window, int width, int height) {
  npWindow_ = NPWindow{};
  npWindow_.window = window;
  npWindow_.width = static_cast<uint32_t>(width);
  npWindow_.height = static_cast<uint32_t>(height);
  npWindow_.clipRect.right = static_cast<uint16_t>(width);
  npWindow_.clipRect.bottom = static_cast<uint16_t>(height);
  npWindow_.type = quirks.giveDeviceContext ? NPWindowTypeDrawable : NPWindowTypeWindow;
  return module_.PluginFuncs().setwindow(&npp_, &npWindow_);
}

NPError InstanceHost::GetScriptableObject(NPObject** object) {
  *object = nullptr;
  return GetValue(NPPVpluginScriptableNPObject, object);
}

bool InstanceHost::Open(const std::string& mimeType, int width, int height, NPObject** object,
                        std::string* error) {
  *object = nullptr;
  NPError result = New(mimeType);
  if (result != NPERR_NO_ERROR) {
    *error = "NPP_New failed: NPError " + std::to_string(result);
    return false;
  }
  result = SetWindow(width, height);
  if (result != NPERR_NO_ERROR) {
    *error = "NPP_SetWindow failed: NPError " + std::to_string(result);
    return false;
  }
  result = GetScriptableObject(object);
  if (result != NPERR_NO_ERROR || *object == nullptr) {
    *error = "the plug-in gave no scriptable object (NPError " + std::to_string(result) + ")";
    return false;
  }
  return true;
}

NPError InstanceHost::GetValue(NPPVariable variable, void* value) {
  return module_.PluginFuncs().getvalue(&npp_, variable, value);
}

NPError InstanceHost::Destroy() {
  NPSavedData* saved = nullptr;
  const NPError result = module_.PluginFuncs().destroy(&npp_, &saved);
  live_ = false;
  page_.browser().DetachPage(&npp_);
  if (quirks.invalidateObjectsOnDestroy) page_.browser().InvalidateObjectsOf(&npp_);
  return result;
}

void InstanceHost::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace host
