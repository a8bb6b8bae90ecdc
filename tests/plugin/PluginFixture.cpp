/*
 * Builds a browser, the loaded plug-in and a page around each test, and takes them down again in
 * the order that ownership demands. Instances and objects made by the helpers go into the
 * fixture's lists, so that TearDown releases them even when a test stops early.
 */
#include "tests/plugin/PluginFixture.h"

#include <windows.h>

std::wstring PluginPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, n);
  // Keeps the separator, so the file name can be appended directly.
  dir.resize(dir.find_last_of(L"\\/") + 1);
  return dir + L"npVistrel.dll";
}

void PluginTest::SetUp() {
  std::string error;
  ASSERT_TRUE(module.Load(PluginPath(), &error)) << error;
  ASSERT_EQ(module.GetEntryPoints(), NPERR_NO_ERROR);
  ASSERT_EQ(module.Initialize(browser), NPERR_NO_ERROR);
  page = std::make_unique<host::Page>(browser);
}

void PluginTest::TearDown() {
  for (NPObject* o : heldObjects) browser.ReleaseObject(o);
  heldObjects.clear();
  instances.clear();  // destroys live instances
  page.reset();       // unloads the page: "pluginobj" and the window object go
  // TearDown also runs after a failed SetUp, when there may be no module to shut down.
  if (module.Module() != nullptr) module.Shutdown();
  EXPECT_EQ(browser.Problems(), "");
}

host::InstanceHost& PluginTest::NewInstance() {
  instances.push_back(std::make_unique<host::InstanceHost>(module, *page));
  host::InstanceHost& instance = *instances.back();
  EXPECT_EQ(instance.New(), NPERR_NO_ERROR);
  return instance;
}

NPObject* PluginTest::ScriptableObjectOf(host::InstanceHost& instance) {
  NPObject* object = nullptr;
  EXPECT_EQ(instance.GetScriptableObject(&object), NPERR_NO_ERROR);
  if (object != nullptr) heldObjects.push_back(object);
  return object;
}

void PluginTest::ExpectOnlyThePageAlive() {
  EXPECT_EQ(browser.LiveObjectCount(), 1u);
  EXPECT_EQ(browser.ReferenceCount(page->WindowObject()), 1u);
  EXPECT_EQ(browser.OutstandingBlocks(), 0u);
  EXPECT_EQ(browser.BadReleases(), 0u);
  EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
}
