#include "host/PluginModule.h"

#include <cstdio>
#include <vector>

#include "host/TextUtf8.h"

namespace host {
namespace {

std::string QueryString(const std::vector<BYTE>& data, const std::wstring& table,
                        const wchar_t* key) {
  std::wstring path = L"\\StringFileInfo\\" + table + L"\\" + key;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || value == nullptr ||
      length == 0)
    return std::string();
  return WideToUtf8(static_cast<const wchar_t*>(value));
}

// GetProcAddress gives a generic pointer; the entry points' types are known.
template <typename Function>
Function EntryPoint(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

bool ReadPluginVersionInfo(const std::wstring& path, PluginVersionInfo* info, std::string* error) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) {
    if (error) *error = "no version resource";
    return false;
  }
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
    if (error) *error = "version resource unreadable";
    return false;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || fixed->dwSignature != 0xFEEF04BD) {
    if (error) *error = "no fixed file information";
    return false;
  }
  info->fileVersion[0] = HIWORD(fixed->dwFileVersionMS);
  info->fileVersion[1] = LOWORD(fixed->dwFileVersionMS);
  info->fileVersion[2] = HIWORD(fixed->dwFileVersionLS);
  info->fileVersion[3] = LOWORD(fixed->dwFileVersionLS);
  info->productVersion[0] = HIWORD(fixed->dwProductVersionMS);
  info->productVersion[1] = LOWORD(fixed->dwProductVersionMS);
  info->productVersion[2] = HIWORD(fixed->dwProductVersionLS);
  info->productVersion[3] = LOWORD(fixed->dwProductVersionLS);
  info->fileFlags = fixed->dwFileFlags & fixed->dwFileFlagsMask;
  info->fileOS = fixed->dwFileOS;
  info->fileType = fixed->dwFileType;

  // A browser takes the first translation entry and reads that string table.
  WORD* translation = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      translation == nullptr || length < 2 * sizeof(WORD)) {
    if (error) *error = "no translation entry";
    return false;
  }
  info->language = translation[0];
  info->codePage = translation[1];
  wchar_t table[9];
  std::swprintf(table, 9, L"%04x%04x", info->language, info->codePage);
  info->stringTable = WideToUtf8(table);
  info->mimeType = QueryString(data, table, L"MIMEType");
  info->fileExtents = QueryString(data, table, L"FileExtents");
  info->fileOpenName = QueryString(data, table, L"FileOpenName");
  info->fileVersionText = QueryString(data, table, L"FileVersion");
  info->productVersionText = QueryString(data, table, L"ProductVersion");
  info->internalName = QueryString(data, table, L"InternalName");
  info->originalFilename = QueryString(data, table, L"OriginalFilename");
  return true;
}

PluginModule::~PluginModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

bool PluginModule::Load(const std::wstring& path, std::string* error) {
  if (!ReadPluginVersionInfo(path, &versionInfo_, error)) return false;
  // As browsers load plug-ins: the DLLs the plug-in imports are looked for
  // beside it first, not beside the program.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module_ == nullptr) {
    if (error) *error = "LoadLibrary failed with " + std::to_string(GetLastError());
    return false;
  }
  getEntryPoints = EntryPoint<NP_GetEntryPointsFunc>(module_, "NP_GetEntryPoints");
  initialize = EntryPoint<NP_InitializeFunc>(module_, "NP_Initialize");
  shutdown = EntryPoint<NP_ShutdownFunc>(module_, "NP_Shutdown");
  if (getEntryPoints == nullptr || initialize == nullptr || shutdown == nullptr) {
    if (error) *error = "an NPAPI entry point is missing";
    return false;
  }
  return true;
}

NPError PluginModule::GetEntryPoints() {
  pluginFuncs_ = NPPluginFuncs{};
  pluginFuncs_.size = sizeof(NPPluginFuncs);
  return getEntryPoints(&pluginFuncs_);
}

NPError PluginModule::Initialize(Browser& browser) {
  browserFuncs_ = browser.FunctionTable();
  return initialize(&browserFuncs_);
}

NPError PluginModule::Shutdown() { return shutdown(); }

bool PluginModule::Start(const std::wstring& path, Browser& browser, std::string* error) {
  if (!Load(path, error)) return false;
  NPError result = GetEntryPoints();
  if (result != NPERR_NO_ERROR) {
    *error = "NP_GetEntryPoints failed: NPError " + std::to_string(result);
    return false;
  }
  result = Initialize(browser);
  if (result != NPERR_NO_ERROR) {
    *error = "NP_Initialize failed: NPError " + std::to_string(result);
    return false;
  }
  return true;
}

std::string PluginModule::PrimaryMimeType() const {
  const std::string& types = versionInfo_.mimeType;
  return types.empty() ? "application/Halvane" : types.substr(0, types.find('|'));
}

}  // namespace host
