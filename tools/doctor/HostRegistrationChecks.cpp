/*
 * Follows each browser's registration from the registry key to the manifest and on to the relay
 * program, and reports one finding per browser. CheckBrowser stops at the first broken link, since
 * each step needs the result of the one before, and returns the relay's path only when the whole
 * chain holds. CheckHostRegistrations runs it for the entire table and keeps the first path it
 * gets. A browser without a key is a warning if it is installed and fine if it is not.
 */
#include "tools/doctor/HostRegistrationChecks.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "ExtensionIds.h"
#include "host/TextUtf8.h"
#include "tools/doctor/FileFacts.h"
#include "tools/doctor/HostManifest.h"
#include "tools/doctor/InstallRecords.h"

namespace doctor {

const wchar_t kRelayProgram[] = L"npvistrel-relay.exe";

namespace {

struct Browser {
  const char* name;
  const wchar_t* hostsKey;  // below Software
  HostManifestKind kind;
  // The program whose App Paths entry says the browser is on this PC.
  const wchar_t* program;
  bool chromiumBuild;  // Chromium and Chrome share chrome.exe: told apart by its folder
};

// The order counts: the first browser here with a sound registration supplies the relay in the
// outcome.
const Browser kBrowsers[] = {
    {"Chrome", L"Google\\Chrome\\NativeMessagingHosts", HostManifestKind::kChromium, L"chrome.exe", false},
    {"Edge", L"Microsoft\\Edge\\NativeMessagingHosts", HostManifestKind::kChromium, L"msedge.exe", false},
    {"Chromium", L"Chromium\\NativeMessagingHosts", HostManifestKind::kChromium, L"chrome.exe", true},
    {"Firefox", L"Mozilla\\NativeMessagingHosts", HostManifestKind::kFirefox, L"firefox.exe", false},
};

const wchar_t kAppPaths[] = L"Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Takes copies because both strings are upper-cased in place, which makes the search ignore case.
bool Contains(std::wstring text, std::wstring piece) {
  CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  CharUpperBuffW(&piece[0], static_cast<DWORD>(piece.size()));
  return text.find(piece) != std::wstring::npos;
}

bool OnThisPc(const std::vector<RegistryPlace>& places, const Browser& browser) {
  for (const RegistryPlace& place : places) {
    const ReadKey entry(place, std::wstring(kAppPaths) + browser.program);
    if (!entry) continue;
    // The default value of an App Paths entry is the program's path. A chrome.exe in "C:\Program
    // Files\Chromium\Application" counts for Chromium and not for Chrome; one in "C:\Program
    // Files\Google\Chrome\Application" the other way round. On a mismatch the search goes on, as
    // another place may hold the other browser.
    const bool chromiumFolder = Contains(entry.String(nullptr), L"\\Chromium\\");
    if (chromiumFolder == browser.chromiumBuild) return true;
  }
  return false;
}

// Chrome and Edge refuse a relative one; Firefox would take it from its own
// folder.
bool IsFullPath(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         path.compare(0, 2, L"\\\\") == 0;
}

// Only the last part of the path is compared, without regard to case, so the relay may lie in any
// folder.
bool SameFileName(const std::wstring& path, const wchar_t* name) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return _wcsicmp(file.c_str(), name) == 0;
}

std::string ReadText(const std::wstring& path, bool* read) {
  // Binary mode keeps the bytes as they are, without line end translation. The read flag tells
  // whether the file could be opened, so an empty file counts as read and fails later as JSON.
  std::ifstream in(path.c_str(), std::ios::binary);
  *read = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Judges the registration a browser would take; the relay when it is sound.
std::wstring CheckBrowser(const std::vector<RegistryPlace>& places, const Browser& browser,
                          FindingList& findings) {
  const std::wstring below = std::wstring(browser.hostsKey) + L"\\" + host::Utf8ToWide(NPVISTREL_HOST_NAME);
  const RegistryPlace* found = nullptr;
  std::wstring manifest;
  for (const RegistryPlace& place : places) {
    const ReadKey key(place, below);
    if (!key) continue;
    // The first place that has the key decides, even when its value is empty: the loop ends there
    // and later places are not consulted. The order of places is therefore part of the result, and
    // found points into that vector.
    found = &place;
    manifest = key.String(nullptr);
    break;
  }
  if (found == nullptr) {
    if (OnThisPc(places, browser))
      findings.Warning(browser.name,
                       std::string("the relay is not registered for ") + browser.name +
                           ", which is on this PC: its pages reach the bridge through the port only, "
                           "not through the npVistrel extension",
                       ReinstallEntriesTodo() + ", which registers it (docs/extension.md)");
    else
      findings.Ok(browser.name, std::string("not registered; ") + browser.name + " is not on this PC");
    return std::wstring();
  }
  const std::string key = found->name + "\\" + Utf8(below);
  const std::string fix = ReinstallEntriesTodo() + ", or delete the key if that install was removed";
  if (manifest.empty()) {
    findings.Fault(browser.name, key + " names no manifest (its default value is empty or missing)", fix);
    return std::wstring();
  }
  const std::string named = key + " names " + Utf8(manifest);
  // Must come before the look at the file: a relative path would be resolved against this
  // program's current folder and could find an unrelated file.
  if (!IsFullPath(manifest)) {
    findings.Fault(browser.name, named + ", which is not a full path: " + browser.name + " does not read it", fix);
    return std::wstring();
  }
  if (!IsFile(manifest)) {
    findings.Fault(browser.name, named + ", which does not exist: the extension's pages cannot reach the bridge",
                   fix);
    return std::wstring();
  }
  bool read = false;
  const std::string text = ReadText(manifest, &read);
  if (!read) {
    findings.Fault(browser.name, named + ", which cannot be read", ReinstallFilesTodo());
    return std::wstring();
  }
  // The same extension has a different id in each browser family, and the manifest is judged
  // against the one for this kind.
  const std::string extensionId = browser.kind == HostManifestKind::kChromium ? NPVISTREL_CHROMIUM_EXTENSION_ID
                                                                               : NPVISTREL_FIREFOX_EXTENSION_ID;
  const HostManifestReading reading =
      ReadHostManifest(text, browser.kind, FolderOf(manifest), NPVISTREL_HOST_NAME, extensionId);
  if (!reading.problem.empty()) {
    findings.Fault(browser.name, named + ", which " + reading.problem + ": " + browser.name + " does not start the relay",
                   "put the package's manifest back: " + ReinstallFilesTodo());
    return std::wstring();
  }
  // The manifest's text can be sound while its program is gone, so the file itself is looked for
  // here.
  if (!IsFile(reading.program)) {
    findings.Fault(browser.name,
                   named + ", whose path names " + Utf8(reading.program) + ", which does not exist",
                   ReinstallFilesTodo());
    return std::wstring();
  }
  // The caller takes the returned path for the relay, so an existing program with another name is
  // refused.
  if (!SameFileName(reading.program, kRelayProgram)) {
    findings.Fault(browser.name,
                   named + ", whose path names " + Utf8(reading.program) + ", not " + Utf8(kRelayProgram),
                   "put the package's manifest back: " + ReinstallFilesTodo());
    return std::wstring();
  }
  findings.Ok(browser.name, named + ", which starts " + Utf8(reading.program) + " for " +
                                AllowedEntryFor(browser.kind, extensionId));
  return reading.program;
}

}  // namespace

HostRegistrationOutcome CheckHostRegistrations(const std::vector<RegistryPlace>& places,
                                               std::vector<Finding>& all) {
  FindingList findings(all, "extension");
  HostRegistrationOutcome outcome;
  for (const Browser& browser : kBrowsers) {
    const std::wstring relay = CheckBrowser(places, browser, findings);
    // Later browsers are still checked for their findings, but do not replace the relay. If
    // Chrome's chain is broken and those of Edge and Firefox hold, the outcome names Edge.
    if (outcome.relay.empty() && !relay.empty()) {
      outcome.relay = relay;
      outcome.browser = browser.name;
    }
  }
  return outcome;
}

}  // namespace doctor
