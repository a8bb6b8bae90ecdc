/*
 * Checks, from one table of browsers, that an install registered the native messaging host for
 * each of them, or that nothing of it is left. Every check follows the path a browser takes: from
 * the registry key to the manifest, and from the manifest to the program and the extension allowed
 * to call it. The same table serves the clean-up, so a browser added there is covered by all three
 * functions.
 */
#include "tests/installer/HostRegistrationChecks.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "ExtensionIds.h"
#include "tests/installer/PluginChecks.h"
#include "tests/installer/WindowsTools.h"
#include "tests/util/TempFolder.h"

namespace installer_testing {

// The empty wide literal in front makes the joined string wide, though the macro itself is narrow.
const wchar_t* const kHostFiles[3] = {L"npvistrel-relay.exe", L"" NPVISTREL_CHROMIUM_HOST_MANIFEST,
                                      L"" NPVISTREL_FIREFOX_HOST_MANIFEST};

namespace {

using Json = nlohmann::json;

// One browser's registration; the key is relative to a hive, so the same row serves a user's and a
// machine's install.
struct HostKey {
  const char* browser;
  const wchar_t* key;
  const wchar_t* manifest;
  // Chrome, Edge and Chromium allow extensions by origin, Firefox by id.
  const char* allowedList;
  const char* allowed;
};

// Chrome, Edge and Chromium share one manifest and differ only in their key; Firefox has a
// manifest of its own.
const HostKey kHostKeys[] = {
    {"Chrome", L"Software\\Google\\Chrome\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST, "allowed_origins", "chrome-extension://" NPVISTREL_CHROMIUM_EXTENSION_ID "/"},
    {"Edge", L"Software\\Microsoft\\Edge\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST, "allowed_origins", "chrome-extension://" NPVISTREL_CHROMIUM_EXTENSION_ID "/"},
    {"Chromium", L"Software\\Chromium\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_CHROMIUM_HOST_MANIFEST, "allowed_origins", "chrome-extension://" NPVISTREL_CHROMIUM_EXTENSION_ID "/"},
    {"Firefox", L"Software\\Mozilla\\NativeMessagingHosts\\" NPVISTREL_HOST_NAME,
     L"" NPVISTREL_FIREFOX_HOST_MANIFEST, "allowed_extensions", NPVISTREL_FIREFOX_EXTENSION_ID},
};

// The program a manifest's path names, as a browser on Windows takes it:
// a relative one from the manifest's folder.
std::wstring ProgramOf(const std::string& path, const std::wstring& folder) {
  std::wstring program(path.begin(), path.end());
  // A drive letter and colon make a full path: "C:\x.exe" is taken as it is, while
  // "npvistrel-relay.exe" gets the folder in front. The size is tested first so that program[1]
  // exists.
  const bool full = program.size() > 2 && program[1] == L':';
  return full ? program : folder + L"\\" + program;
}

}  // namespace

void ExpectHostRegistrations(HKEY hive, const std::wstring& folder) {
  const HKEY otherHive = hive == HKEY_CURRENT_USER ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  for (const HostKey& host : kHostKeys) {
    SCOPED_TRACE(host.browser);
    // A null value name asks for the key's default value, where browsers look for the manifest's
    // path.
    const std::wstring manifest = ReadString(hive, host.key, nullptr);
    EXPECT_TRUE(SameText(manifest, folder + L"\\" + host.manifest)) << Narrow(manifest);
    EXPECT_FALSE(KeyExists(otherHive, host.key));
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // the next check catches.
    const Json json = Json::parse(testing_util::ReadBytes(manifest), nullptr, false);
    // Has to stop here, because value() throws on anything but an object. The browsers after this
    // one are then not checked.
    ASSERT_TRUE(json.is_object()) << Narrow(manifest) << " is no JSON object";
    EXPECT_EQ(json.value("name", ""), NPVISTREL_HOST_NAME);
    EXPECT_EQ(json.value("type", ""), "stdio");
    const std::wstring program = ProgramOf(json.value("path", ""), folder);
    EXPECT_TRUE(SameText(program, folder + L"\\npvistrel-relay.exe")) << Narrow(program);
    EXPECT_TRUE(testing_util::IsFile(program)) << Narrow(program);
    // The whole list is compared, so a second extension in it fails as much as a wrong one. A
    // missing list reads as null and fails too.
    EXPECT_EQ(json.value(host.allowedList, Json()), Json::array({host.allowed})) << json.dump();
  }
}

void ExpectNoHostRegistrations() {
  for (const HostKey& host : kHostKeys)
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      EXPECT_FALSE(KeyExists(hive, host.key)) << host.browser;
}

// Deletes just the host's own key under each browser; NativeMessagingHosts above it may hold other
// programs' hosts.
void RemoveHostRegistrations() {
  for (const HostKey& host : kHostKeys)
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) DeleteTree(hive, host.key);
}

}  // namespace installer_testing
