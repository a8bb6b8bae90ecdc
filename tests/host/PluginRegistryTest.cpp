// Discovery of plug-ins through Software\MozillaPlugins, on registrations of
// a MIME type of this test's own, so that it never meets the installer's.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/PluginRegistry.h"

namespace {

const wchar_t kMimeType[] = L"application/x-vistrel-registry-test";

// Notes each key it is about to write, so that TearDown can remove it even when a test stops
// halfway.
class PluginRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const Written& w : written_) {
      HKEY plugins = nullptr;
      // Names the 32-bit view of the registry, as the writing below does, so that a 64-bit build
      // would look in the same place.
      if (RegOpenKeyExW(w.hive, L"Software\\MozillaPlugins", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        &plugins) != ERROR_SUCCESS)
        continue;
      // The result is not checked: a key that Unregister has already taken is simply not there.
      RegDeleteTreeW(plugins, w.id.c_str());
      RegCloseKey(plugins);
    }
  }

  // A registration with the given MIME type subkey and, unless empty, Path.
  void Register(HKEY hive, const std::wstring& id, const std::wstring& mimeType,
                const std::wstring& path) {
    // Noted before the key is created, so a failure in the steps below still gets it cleaned up.
    written_.push_back({hive, id});
    const std::wstring key = L"Software\\MozillaPlugins\\" + id;
    HKEY plugin = nullptr;
    // Creates the missing keys on the way as well, MozillaPlugins included.
    ASSERT_EQ(RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, &plugin, nullptr),
              ERROR_SUCCESS);
    if (!path.empty())
      RegSetValueExW(plugin, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    HKEY mime = nullptr;
    // The type is a key name, not a value. Only a backslash separates keys, so
    // "application/x-other" is one key under MimeTypes.
    ASSERT_EQ(RegCreateKeyExW(plugin, (L"MimeTypes\\" + mimeType).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &mime, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(mime);
    RegCloseKey(plugin);
  }

  // The entry in written_ stays; TearDown then finds nothing to delete for it.
  void Unregister(HKEY hive, const std::wstring& id) {
    HKEY plugins = nullptr;
    ASSERT_EQ(RegOpenKeyExW(hive, L"Software\\MozillaPlugins", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            &plugins),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(plugins, id.c_str()), ERROR_SUCCESS);
    RegCloseKey(plugins);
  }

 private:
  struct Written {
    HKEY hive;
    std::wstring id;
  };
  std::vector<Written> written_;
};

// The keys before the wanted one (in the registry's order) have another MIME
// type, or no Path: both are passed over.
TEST_F(PluginRegistryTest, FindsThePathOfTheKeyWithTheMimeTypeWhateverItsCase) {
  Register(HKEY_CURRENT_USER, L"@registry-test.example/a-other", L"application/x-other",
           L"C:\\other.dll");
  Register(HKEY_CURRENT_USER, L"@registry-test.example/b-no-path", kMimeType, L"");
  // The same type as kMimeType but for its capitals, and a path with a space, which must come back
  // whole.
  Register(HKEY_CURRENT_USER, L"@registry-test.example/c-wanted",
           L"Application/X-Vistrel-Registry-Test", L"C:\\plug ins\\wanted.dll");

  host::RegisteredPlugin found;
  ASSERT_TRUE(host::FindRegisteredPlugin(kMimeType, &found));
  EXPECT_EQ(found.hive, HKEY_CURRENT_USER);
  EXPECT_EQ(found.id, L"@registry-test.example/c-wanted");
  EXPECT_EQ(found.path, L"C:\\plug ins\\wanted.dll");

  EXPECT_FALSE(host::FindRegisteredPlugin(L"application/x-vistrel-unregistered", &found));
  // An empty type matches nothing, although all three keys have a MimeTypes subkey.
  EXPECT_FALSE(host::FindRegisteredPlugin(L"", &found));
}

TEST_F(PluginRegistryTest, PrefersTheCurrentUsersRegistrationToTheMachines) {
  // The machine's key is written first, so the user's cannot win by being the earlier one. Writing
  // here needs administrator rights.
  Register(HKEY_LOCAL_MACHINE, L"@registry-test.example/machine", kMimeType, L"C:\\machine.dll");
  Register(HKEY_CURRENT_USER, L"@registry-test.example/user", kMimeType, L"C:\\user.dll");

  host::RegisteredPlugin found;
  ASSERT_TRUE(host::FindRegisteredPlugin(kMimeType, &found));
  EXPECT_EQ(found.hive, HKEY_CURRENT_USER);
  EXPECT_EQ(found.path, L"C:\\user.dll");

  // With the user's key gone the machine's must be found, which shows that it was there all along
  // and merely came second. A failed removal ends the test, as the search would still find the
  // user's key.
  ASSERT_NO_FATAL_FAILURE(Unregister(HKEY_CURRENT_USER, L"@registry-test.example/user"));
  ASSERT_TRUE(host::FindRegisteredPlugin(kMimeType, &found));
  EXPECT_EQ(found.hive, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(found.id, L"@registry-test.example/machine");
  EXPECT_EQ(found.path, L"C:\\machine.dll");
}

}  // namespace
