#include "host/InstanceHost.h"

#include "host/HostWindows.h"

namespace host {

InstanceHost::InstanceHost(PluginModule& module, Page& page) : module_(module), page_(page) {
  npp_.ndata = this;
}

InstanceHost::~InstanceHost() {
  if (live_) Destroy();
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
  page_.browser().AttachPage(&npp_, &page_);
  const NPError result = module_.PluginFuncs().newp(
      const_cast<char*>(mimeType.c_str()), &npp_, NP_EMBED, static_cast<int16_t>(names.size()),
      names.data(), values.data(), nullptr);
  live_ = result == NPERR_NO_ERROR;
  if (!live_) page_.browser().DetachPage(&npp_);
  return result;
}

NPError InstanceHost::SetWindow(int width, int height) {
  if (window_ == nullptr) window_ = CreatePluginWindow(page_.BrowserWindow(), width, height);
  else MoveWindow(window_, 0, 0, width, height, TRUE);
  return SetWindowHandle(window_, width, height);
}

NPError InstanceHost::SetWindowHandle(HWND window, int width, int height) {
  npWindow_ = NPWindow{};
  npWindow_.window = window;
  npWindow_.width = static_cast<uint32_t>(width);
  npWindow_.height = static_cast<uint32_t>(height);
  npWindow_.clipRect.right = static_cast<uint16_t>(width);
  npWindow_.clipRect.bottom = static_cast<uint16_t>(height);
  npWindow_.type = NPWindowTypeWindow;
  return module_.PluginFuncs().setwindow(&npp_, &npWindow_);
}

NPError InstanceHost::GetScriptableObject(NPObject** object) {
  *object = nullptr;
  return GetValue(NPPVpluginScriptableNPObject, object);
}

NPError InstanceHost::GetValue(NPPVariable variable, void* value) {
  return module_.PluginFuncs().getvalue(&npp_, variable, value);
}

NPError InstanceHost::Destroy() {
  NPSavedData* saved = nullptr;
  const NPError result = module_.PluginFuncs().destroy(&npp_, &saved);
  live_ = false;
  page_.browser().DetachPage(&npp_);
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
