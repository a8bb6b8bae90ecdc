#include "tools/doctor/RegistrationChecks.h"

#include <windows.h>

#include "host/PluginModule.h"
#include "host/TextUtf8.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/InstallRecords.h"

namespace doctor {

const char kMimeType[] = "application/Halvane";

namespace {

const wchar_t kPluginsKey[] = L"MozillaPlugins";

std::vector<RegistrationEntry> FindEntries(const std::vector<RegistryPlace>& places) {
  std::vector<RegistrationEntry> entries;
  const std::wstring mimeKey = L"MimeTypes\\" + host::Utf8ToWide(kMimeType);
  for (const RegistryPlace& place : places) {
    const ReadKey plugins(place, kPluginsKey);
    for (const std::wstring& id : plugins.SubkeyNames()) {
      const ReadKey plugin(plugins.get(), id, place.view);
      // Key names compare without case, as MIME types do.
      if (!plugin || !ReadKey(plugin.get(), mimeKey, place.view)) continue;
      RegistrationEntry entry;
      entry.place = place.name;
      entry.readBy32BitBrowsers = place.readBy32BitBrowsers;
      entry.id = id;
      entry.path = plugin.String(L"Path");
      entry.description = plugin.String(L"Description");
      entry.keyName = place.name + "\\MozillaPlugins\\" + Utf8(id);
      entries.push_back(entry);
    }
  }
  return entries;
}

// Whether the DLL's version resource, which browsers read to register a
// plug-in, lists the MIME type ("a|b|c", compared without case).
bool CarriesMimeType(const host::PluginVersionInfo& info) {
  const std::string wanted = kMimeType;
  size_t start = 0;
  while (start <= info.mimeType.size()) {
    size_t end = info.mimeType.find('|', start);
    if (end == std::string::npos) end = info.mimeType.size();
    const std::string type = info.mimeType.substr(start, end - start);
    if (type.size() == wanted.size() && _stricmp(type.c_str(), wanted.c_str()) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string EntryText(const RegistrationEntry& entry) {
  return entry.keyName + " (Path " + (entry.path.empty() ? "missing" : Utf8(entry.path)) + ")";
}

std::string InstallTodo() {
  if (!InstalledMsiProductCode().empty())
    return ReinstallEntriesTodo() + ", or write the key as docs/troubleshooting.md shows";
  return "run the installer (setup.exe /S /CurrentUser, or the MSI for all users), or write the "
         "key as docs/troubleshooting.md shows";
}

}  // namespace

RegistrationOutcome CheckRegistration(const std::vector<RegistryPlace>& places,
                                      std::vector<Finding>& all) {
  FindingList findings(all, "registration");
  RegistrationOutcome outcome;
  outcome.entries = FindEntries(places);
  const std::vector<RegistrationEntry>& entries = outcome.entries;

  std::string read;  // the places a browser reads, for the texts
  for (const RegistryPlace& place : places)
    if (place.readBy32BitBrowsers) read += (read.empty() ? "" : " and ") + place.name;
  if (entries.empty()) {
    findings.Fault("entries",
                   std::string("no MozillaPlugins entry for ") + kMimeType + " under " + read +
                       ": browsers do not find the plug-in",
                   InstallTodo());
    return outcome;
  }

  bool anyRead = false;
  for (const RegistrationEntry& entry : entries) anyRead = anyRead || entry.readBy32BitBrowsers;
  if (!anyRead) {
    std::string where;
    for (const RegistrationEntry& entry : entries)
      where += (where.empty() ? "" : ", ") + entry.keyName;
    findings.Fault("entries",
                   "registered only in a view that 32-bit browsers do not read: " + where,
                   "write the key under " + read +
                       " (reg add ... /reg:32), or " + ReinstallEntriesTodo() +
                       ", and delete the one found");
  }

  for (size_t i = 0; i < entries.size() && outcome.inUse < 0; ++i)
    if (entries[i].readBy32BitBrowsers && !entries[i].path.empty() && IsFile(entries[i].path))
      outcome.inUse = static_cast<int>(i);

  if (entries.size() > 1) {
    std::string list;
    for (size_t i = 0; i < entries.size(); ++i)
      list += (list.empty() ? "" : "; ") + EntryText(entries[i]) +
              (static_cast<int>(i) == outcome.inUse ? ", the one in use" : "");
    findings.Fault("duplicates",
                   std::to_string(entries.size()) + " entries for " + kMimeType + ": " + list,
                   "keep one and delete the others: browsers differ in which they take, and an "
                   "old copy shadows a new one");
  }

  for (size_t i = 0; i < entries.size(); ++i) {
    const RegistrationEntry& entry = entries[i];
    if (entry.path.empty())
      findings.Fault("Path", entry.keyName + " has no Path value",
                     "delete the key, or " + ReinstallEntriesTodo());
    else if (!IsFile(entry.path))
      findings.Fault("Path",
                     entry.keyName + " names " + Utf8(entry.path) + ", which does not exist",
                     ReinstallEntriesTodo() + ", or delete the key if that copy was removed");
  }

  if (outcome.inUse < 0) return outcome;
  const RegistrationEntry& used = entries[static_cast<size_t>(outcome.inUse)];
  host::PluginVersionInfo info;
  std::string error;
  if (!host::ReadPluginVersionInfo(used.path, &info, &error)) {
    findings.Fault("in use",
                   used.keyName + " names " + Utf8(used.path) + ", whose version resource " +
                       "cannot be read (" + error + "): browsers skip it",
                   ReinstallFilesTodo());
  } else if (!CarriesMimeType(info)) {
    findings.Fault("in use",
                   used.keyName + " names " + Utf8(used.path) + ", whose version resource " +
                       "does not list " + kMimeType + " (it lists \"" + info.mimeType +
                       "\"): it is not npVistrel.dll",
                   "point Path at npVistrel.dll, or " + ReinstallEntriesTodo());
  } else {
    findings.Ok("in use", used.keyName + ", " + Utf8(used.path) + ", version " +
                              FileVersionOf(used.path) + ", the one a browser uses");
  }
  return outcome;
}

}  // namespace doctor
