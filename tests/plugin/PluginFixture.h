// A browser with the real npVistrel.dll loaded and initialised, and a page.
// Every test ends by checking that nothing the plug-in was handed or handed
// over leaked or was released twice.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/Browser.h"
#include "host/InstanceHost.h"
#include "host/Page.h"
#include "host/PluginModule.h"

// The DLL next to the test program.
std::wstring PluginPath();

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new instance on the page, created with NPP_New.
  host::InstanceHost& NewInstance();
  // The scriptable object of an instance (the test holds the reference it
  // received; TearDown releases it).
  NPObject* ScriptableObjectOf(host::InstanceHost& instance);

  // Mid-test leak check: nothing but the page's window object (with the
  // page's own reference) is alive, and nothing was released twice.
  void ExpectOnlyThePageAlive();

  // Everything printed to standard output while `action` runs.
  template <typename Action>
  std::string StdoutOf(Action action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
  }

  host::Browser browser;
  host::PluginModule module;
  std::unique_ptr<host::Page> page;
  std::vector<std::unique_ptr<host::InstanceHost>> instances;
  std::vector<NPObject*> heldObjects;
};
