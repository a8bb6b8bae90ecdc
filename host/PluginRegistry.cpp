#include "host/PluginRegistry.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr REGSAM kRead32 = KEY_READ | KEY_WOW64_32KEY;

class Key {
 public:
  Key(HKEY parent, const std::wstring& name) {
    if (RegOpenKeyExW(parent, name.c_str(), 0, kRead32, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A string value, REG_EXPAND_SZ expanded (RRF_RT_REG_SZ takes both types);
// "" when missing or of another type.
std::wstring ReadString(HKEY key, const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG status =
        RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (status == ERROR_SUCCESS) return std::wstring(buffer.data());
    if (status != ERROR_MORE_DATA) return std::wstring();
    // Expanding can need more than the size reported, so grow at least twofold.
    buffer.resize(std::max<size_t>(buffer.size() * 2, bytes / sizeof(wchar_t) + 1));
  }
}

bool FindIn(HKEY hive, const std::wstring& mimeType, RegisteredPlugin* found) {
  Key plugins(hive, L"Software\\MozillaPlugins");
  if (!plugins) return false;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];  // the longest key name the registry allows, and its terminator
    DWORD length = 256;
    const LONG status =
        RegEnumKeyExW(plugins.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return false;
    if (status != ERROR_SUCCESS) continue;
    Key plugin(plugins.get(), name);
    if (!plugin) continue;
    // Opening the subkey by name compares it without case, as MIME types are.
    Key mime(plugin.get(), L"MimeTypes\\" + mimeType);
    if (!mime) continue;
    std::wstring path = ReadString(plugin.get(), L"Path");
    if (path.empty()) continue;
    found->hive = hive;
    found->id = name;
    found->path = std::move(path);
    return true;
  }
}

}  // namespace

bool FindRegisteredPlugin(const std::wstring& mimeType, RegisteredPlugin* found) {
  if (mimeType.empty() || mimeType.find(L'\\') != std::wstring::npos) return false;
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (FindIn(hive, mimeType, found)) return true;
  return false;
}

}  // namespace host
