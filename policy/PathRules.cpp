#include "policy/PathRules.h"

#include "policy/PathText.h"
#include "policy/ResolvedPaths.h"

#include <windows.h>
#include <shlobj.h>

#include <cwctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace policy {
namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::wstring();
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, &value[0], needed);
  value.resize(length < needed ? length : 0);
  return value;
}

std::wstring FullPathOf(const std::wstring& path) {
  // Most paths fit the first buffer: one call instead of asking for the size.
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH + 1, buffer, nullptr);
  if (length == 0) return std::wstring();
  if (length <= MAX_PATH) return std::wstring(buffer, length);
  std::wstring full(length, L'\0');
  const DWORD needed = length;
  length = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (length == 0 || length >= needed) return std::wstring();
  full.resize(length);
  return full;
}

bool StartsWithDevicePrefix(const std::wstring& path) {
  if (path.size() < 4) return false;
  const bool slashes = IsPathSeparator(path[0]) && IsPathSeparator(path[1]) &&
                       (path[2] == L'.' || path[2] == L'?') && IsPathSeparator(path[3]);
  const bool nt = IsPathSeparator(path[0]) && path[1] == L'?' && path[2] == L'?' &&
                  IsPathSeparator(path[3]);
  return slashes || nt;
}

bool IsDriveAbsolute(const std::wstring& path) {
  return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && IsPathSeparator(path[2]);
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with superscript digits),
// CONIN$ and CONOUT$, whatever follows the first dot, blanks or dots. Looked
// at in place: it runs for every component of every path a page passes.
bool IsReservedName(const wchar_t* component, size_t length) {
  size_t base = 0;
  while (base < length && component[base] != L'.') ++base;
  while (base > 0 && (component[base - 1] == L' ' || component[base - 1] == L'.')) --base;
  if (base < 3 || base > 7) return false;
  wchar_t name[8] = {};
  for (size_t i = 0; i < base; ++i) name[i] = static_cast<wchar_t>(std::towupper(component[i]));
  const std::wstring_view n(name, base);
  if (n == L"CON" || n == L"PRN" || n == L"AUX" || n == L"NUL" || n == L"CONIN$" ||
      n == L"CONOUT$")
    return true;
  if (base == 4 && (n.substr(0, 3) == L"COM" || n.substr(0, 3) == L"LPT")) {
    const wchar_t d = name[3];
    return (d >= L'0' && d <= L'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
  }
  return false;
}

// Whether any component after the root is a reserved name.
bool HasReservedComponent(const std::wstring& path, size_t from) {
  size_t start = from;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    if (end > start && IsReservedName(path.data() + start, end - start)) return true;
    start = end + 1;
  }
  return false;
}

// Asking for a drive's type costs as much as the rest of a call (the mount
// manager is asked every time), so the answer is kept for a moment: a drive
// mapped or unmapped meanwhile counts from then on.
bool IsRemoteDrive(wchar_t letter) {
  constexpr DWORD kKeepMs = 2000;
  struct Kept {
    DWORD at = 0;
    bool known = false;
    bool remote = false;
  };
  static Kept kept[26];
  static std::mutex keptLock;
  const std::lock_guard<std::mutex> hold(keptLock);
  const wchar_t upper = static_cast<wchar_t>(std::towupper(letter));
  if (upper < L'A' || upper > L'Z') return false;
  Kept& k = kept[upper - L'A'];
  const DWORD now = GetTickCount();
  if (!k.known || now - k.at > kKeepMs) {
    const wchar_t root[] = {upper, L':', L'\\', 0};
    k.remote = GetDriveTypeW(root) == DRIVE_REMOTE;
    k.at = now;
    k.known = true;
  }
  return k.remote;
}

bool IsNetworkPath(const std::wstring& full) {
  return IsUncPath(full) || (full.size() >= 2 && full[1] == L':' && IsRemoteDrive(full[0]));
}

// Both upper case; `folder` without a trailing separator but at a root.
bool IsInside(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return false;
  if (path == folder) return true;
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return IsPathSeparator(folder.back()) || IsPathSeparator(path[folder.size()]);
}

// A folder as IsInside takes it.
std::wstring ComparableFolder(std::wstring folder) {
  while (folder.size() > 3 && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

// The policy's folders as compared: full, resolved, upper case ("" for an
// entry FolderEntryProblem finds fault with: it holds nothing). They are looked at for every
// path a page passes, so the last list's are kept as long as a folder's
// resolution is.
std::shared_ptr<const std::vector<std::wstring>> ComparedFolders(const std::vector<std::wstring>& folders) {
  struct Kept {
    DWORD askedAt = 0;  // of the oldest resolution in it
    std::vector<std::wstring> folders;
    std::shared_ptr<const std::vector<std::wstring>> compared;
  };
  static Kept* const kept = new Kept;  // never destroyed, as the drives' types
  static std::mutex keptLock;
  {
    const std::lock_guard<std::mutex> hold(keptLock);
    if (kept->compared && GetTickCount() - kept->askedAt <= kResolvedFolderKeepMs && kept->folders == folders)
      return kept->compared;
  }
  auto compared = std::make_shared<std::vector<std::wstring>>();
  DWORD oldest = GetTickCount();
  for (const std::wstring& folder : folders) {
    const std::wstring full = FolderEntryProblem(folder).empty() ? FullPathOf(folder) : std::wstring();
    if (full.empty()) {
      compared->push_back(std::wstring());
      continue;
    }
    const Resolution resolved = ResolvedPath(full);
    if (oldest - resolved.askedAt < 0x80000000u) oldest = resolved.askedAt;  // earlier, across a wrap too
    compared->push_back(ComparableFolder(UpperPath(resolved.path)));
  }
  const std::lock_guard<std::mutex> hold(keptLock);
  kept->askedAt = oldest;
  kept->folders = folders;
  kept->compared = compared;
  return compared;
}

PathCheck Refuse(const wchar_t* rule, const std::wstring& full = std::wstring()) {
  PathCheck check;
  check.rule = rule;
  check.fullPath = full;
  return check;
}

}  // namespace

std::wstring FolderEntryProblem(const std::wstring& folder) {
  if (StartsWithDevicePrefix(folder)) return L"a device path";
  if (folder.find_first_of(L"<>\"|?*") != std::wstring::npos)
    return L"holds a character no folder name may have (<>\"|?*)";
  if (!IsUncPath(folder) && !IsDriveAbsolute(folder))
    return L"not a full path (C:\\Scans\\in or \\\\server\\share\\in): a relative one would "
           L"depend on the browser's current folder";
  return std::wstring();
}

std::wstring CapturesFolder() {
  std::wstring profile = EnvironmentValue(L"USERPROFILE");
  if (profile.empty()) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    profile.assign(temp, length);
  }
  while (!profile.empty() && IsPathSeparator(profile.back())) profile.pop_back();
  return profile + L"\\npVistrelCaptures";
}

PathCheck CheckPagePath(const SiteLockPolicy& policy, const std::wstring& path) {
  if (path.find(L'\0') != std::wstring::npos) return Refuse(L"embedded NUL");
  if (StartsWithDevicePrefix(path)) return Refuse(L"device path");
  bool relative = false;
  std::wstring absolute = path;
  if (!IsUncPath(path) && !IsDriveAbsolute(path)) {
    // "C:name" is relative to a drive's current folder, "\name" to the
    // current drive: both depend on the browser's current folder too.
    if (path.size() >= 2 && std::iswalpha(path[0]) && path[1] == L':')
      return Refuse(L"relative to a drive's current folder");
    if (path.find(L':') != std::wstring::npos) return Refuse(L"alternate data stream");
    if (!path.empty() && IsPathSeparator(path[0])) return Refuse(L"relative to the current drive");
    relative = true;
    absolute = CapturesFolder() + L"\\" + path;
  }
  const std::wstring full = FullPathOf(absolute);
  if (full.empty()) return Refuse(L"not a valid path");
  if (StartsWithDevicePrefix(full)) return Refuse(L"reserved device name", full);
  const size_t root = RootLength(full);
  if (full.find(L':', IsUncPath(full) ? 0 : 2) != std::wstring::npos)
    return Refuse(L"alternate data stream", full);
  if (HasReservedComponent(full, root)) return Refuse(L"reserved device name", full);
  if (relative && !IsInside(UpperPath(full), ComparableFolder(UpperPath(CapturesFolder())))) return Refuse(L"leaves the captures folder", full);

  const bool network = IsNetworkPath(full);
  if (network && !policy.allowNetworkPaths) return Refuse(L"network path", full);
  if (network && policy.allowedFolders.empty())
    return Refuse(L"network path outside the allowed folders", full);

  if (!policy.allowedFolders.empty()) {
    const std::wstring resolved = ResolvedForComparison(full);
    // Both as the file system has them: a short name or a link on either
    // side says nothing about where the file lands.
    const std::shared_ptr<const std::vector<std::wstring>> folders = ComparedFolders(policy.allowedFolders);
    bool inside = false;
    for (const std::wstring& folder : *folders) {
      if (IsInside(resolved, folder)) {
        inside = true;
        break;
      }
    }
    if (!inside)
      return Refuse(network ? L"network path outside the allowed folders" : L"outside the allowed folders", full);
  }
  if (relative) SHCreateDirectoryExW(nullptr, CapturesFolder().c_str(), nullptr);
  PathCheck check;
  check.allowed = true;
  check.fullPath = full;
  return check;
}

}  // namespace policy
