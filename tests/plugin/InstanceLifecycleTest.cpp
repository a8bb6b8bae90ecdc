// Instances as the browser drives them: creation with the start-up self-test,
// the plug-in window, the scriptable object's hand-over, destruction.
#include <windows.h>

#include "tests/plugin/PluginFixture.h"

namespace {

using LifecycleTest = PluginTest;

// The window handle that the plug-in last handed its object through "SetHWND".
int32_t LastHandedOverWindow(const host::Browser& browser, NPObject* object) {
  // Searched from the latest write backwards, and by object, because the browser keeps one log for
  // the objects of every instance. The result for a missing write is -1, since 0 is a genuine
  // answer: it means that no window is recorded yet.
  for (auto w = browser.propertyWrites.rbegin(); w != browser.propertyWrites.rend(); ++w)
    if (w->object == object && w->name == "SetHWND") {
      EXPECT_TRUE(w->accepted);
      // Window handles fit an Int32 here because the plug-in is a 32-bit DLL.
      EXPECT_EQ(w->value.type, NPVariantType_Int32);
      return w->value.value.intValue;
    }
  ADD_FAILURE() << "no SetHWND hand-over";
  return -1;
}

TEST_F(LifecycleTest, NewRunsTheSelfTestAndLeavesPluginobjOnThePage) {
  host::InstanceHost instance(module, *page);
  // The self-test runs inside New, so the output has to be captured around that call.
  const std::string out = StdoutOf([&] { EXPECT_EQ(instance.New(), NPERR_NO_ERROR); });
  EXPECT_EQ(out, "Object set/get test succeeded!\n");

  const NPVariant pluginobj = page->Property("pluginobj");
  ASSERT_EQ(pluginobj.type, NPVariantType_Object);
  // A borrowed pointer: the test takes no reference of its own, so the count of 1 below is the
  // page's property alone and shows that the plug-in released the one it created the object with.
  NPObject* selfTestObject = pluginobj.value.objectValue;
  EXPECT_EQ(browser.ReferenceCount(selfTestObject), 1u) << "only the page holds it";
  host::OwnedVariant bar(browser);
  ASSERT_TRUE(browser.ScriptGet(nullptr, selfTestObject, "bar", &bar));
  EXPECT_EQ(bar.AsInt(), 17);

  // This request creates the instance's own object; the self-test's object is not reused for it.
  NPObject* handedOut = ScriptableObjectOf(instance);
  EXPECT_NE(handedOut, selfTestObject) << "the page's pluginobj is a second object";
  instance.Destroy();
}

// Each case breaks one step of the self-test, in the order in which it runs, and expects the
// message for that step. In the last case no step is refused, but the page answers with 7 in place
// of the object, so the comparison fails. The texts are compared exactly: the first four end
// without a line break.
TEST_F(LifecycleTest, SelfTestFailuresArePrintedAndTheInstanceIsCreatedAllTheSame) {
  struct Case {
    const char* what;
    void (*refuse)(host::Browser&, host::Page&);
    const char* printed;
  } cases[] = {
      {"window object", [](host::Browser& b, host::Page&) { b.refusals.windowObject = true; },
       "failed to get browser window"},
      {"create", [](host::Browser& b, host::Page&) { b.refusals.createObject = true; },
       "failed to create pluginobj"},
      {"set", [](host::Browser& b, host::Page&) { b.refusals.setProperty = {"pluginobj"}; },
       "failed to set pluginobj"},
      {"get", [](host::Browser& b, host::Page&) { b.refusals.getProperty = {"pluginobj"}; },
       "failed to get pluginobj"},
      {"other value read back",
       [](host::Browser&, host::Page& p) { p.SetReadOnlyProperty("pluginobj", host::IntArg(7)); },
       "Object set/get test FAILED!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each round from a browser that refuses nothing, whatever the round before set.
    browser.refusals = host::Refusals();
    c.refuse(browser, *page);
    host::InstanceHost instance(module, *page);
    const std::string out = StdoutOf([&] { EXPECT_EQ(instance.New(), NPERR_NO_ERROR); });
    EXPECT_EQ(out, c.printed);
    // Lifted before the object is requested, because a refused creation would otherwise hand out
    // null and hide whether the instance itself is usable.
    browser.refusals = host::Refusals();
    NPObject* object = nullptr;
    EXPECT_EQ(instance.GetScriptableObject(&object), NPERR_NO_ERROR);
    EXPECT_NE(object, nullptr);
    // Released at once and not left to TearDown, since the live objects are counted at the end of
    // this round.
    browser.ReleaseObject(object);
    EXPECT_EQ(instance.Destroy(), NPERR_NO_ERROR);
    // Unloading drops pluginobj, which would otherwise be counted as a second live object.
    page->Unload();
    ExpectOnlyThePageAlive();
  }
}

TEST_F(LifecycleTest, CallbacksRefuseMissingInstancesAndRecords) {
  // Called through the raw table, because an InstanceHost would supply an instance of its own.
  const NPPluginFuncs& f = module.PluginFuncs();
  EXPECT_EQ(f.newp(const_cast<char*>("application/Halvane"), nullptr, NP_EMBED, 0, nullptr,
                   nullptr, nullptr),
            NPERR_INVALID_INSTANCE_ERROR);
  NPWindow window = {};
  EXPECT_EQ(f.setwindow(nullptr, &window), NPERR_INVALID_INSTANCE_ERROR);
  // The missing instance is reported although the result pointer is null too.
  EXPECT_EQ(f.getvalue(nullptr, NPPVpluginNameString, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(f.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);

  // With a null pdata, setwindow and getvalue have nothing to work on and report a generic error,
  // while destroy has nothing to free and succeeds.
  NPP_t withoutRecord = {};  // never passed to NPP_New
  const char* name = nullptr;
  EXPECT_EQ(f.setwindow(&withoutRecord, &window), NPERR_GENERIC_ERROR);
  EXPECT_EQ(f.getvalue(&withoutRecord, NPPVpluginNameString, &name), NPERR_GENERIC_ERROR);
  EXPECT_EQ(f.destroy(&withoutRecord, nullptr), NPERR_NO_ERROR);

  host::InstanceHost& instance = NewInstance();
  // Here the record exists and the window is what is missing; the error is the same.
  EXPECT_EQ(f.setwindow(instance.npp(), nullptr), NPERR_GENERIC_ERROR);
}

TEST_F(LifecycleTest, GetValueAnswersNameDescriptionAndNothingElse) {
  host::InstanceHost& instance = NewInstance();
  const char* text = nullptr;
  ASSERT_EQ(instance.GetValue(NPPVpluginNameString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, "NPRuntimeTest");
  ASSERT_EQ(instance.GetValue(NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
  EXPECT_STREQ(text, "NPRuntime scriptability API test plugin");

  // 14 and 16 are the neighbours of 15, NPPVpluginScriptableNPObject, the one further variable
  // that is answered.
  for (NPPVariable v : {NPPVpluginWindowBool, NPPVpluginTransparentBool, NPPVjavaClass,
                        static_cast<NPPVariable>(14), static_cast<NPPVariable>(16),
                        static_cast<NPPVariable>(0)}) {
    // A recognisable value, to prove that a refused request does not write to the caller's
    // variable.
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(instance.GetValue(v, &untouched), NPERR_GENERIC_ERROR) << v;
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234)) << v;
  }
}

TEST_F(LifecycleTest, ScriptableObjectIsHandedOutTwiceWithOneReferenceKept) {
  host::InstanceHost& instance = NewInstance();
  NPObject* first = ScriptableObjectOf(instance);
  NPObject* second = ScriptableObjectOf(instance);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // One reference for the record and one for each of the two requests make 3. Destroy takes away
  // the record's, and TearDown later releases the remaining two.
  EXPECT_EQ(browser.ReferenceCount(first), 3u) << "the record's one and the browser's two";

  EXPECT_EQ(instance.Destroy(), NPERR_NO_ERROR);
  EXPECT_EQ(browser.ReferenceCount(first), 2u) << "the record's reference went with it";
  // The page still holds the object, and it still answers.
  host::OwnedVariant bar(browser);
  ASSERT_TRUE(browser.ScriptGet(nullptr, first, "bar", &bar));
  EXPECT_EQ(bar.type(), NPVariantType_Int32);
}

TEST_F(LifecycleTest, WindowIsRecordedOnceAndHandedToTheObjectAtEveryRequest) {
  host::InstanceHost& instance = NewInstance();
  NPObject* object = ScriptableObjectOf(instance);
  // The hand-over takes place on each request for the object, with 0 for as long as the record
  // holds no window.
  EXPECT_EQ(LastHandedOverWindow(browser, object), 0) << "no window recorded yet";

  EXPECT_EQ(instance.SetWindowHandle(nullptr, 10, 10), NPERR_NO_ERROR);
  ScriptableObjectOf(instance);
  EXPECT_EQ(LastHandedOverWindow(browser, object), 0) << "a null handle is not recorded";

  EXPECT_EQ(instance.SetWindow(320, 240), NPERR_NO_ERROR);
  // Narrowed in the same way as the value that travels in the Int32 variant.
  const int32_t window = static_cast<int32_t>(reinterpret_cast<intptr_t>(instance.Window()));
  ASSERT_NE(window, 0);
  // Recording the window does not reach the object by itself; it takes another request to hand it
  // over.
  const std::string out = StdoutOf([&] { ScriptableObjectOf(instance); });
  EXPECT_EQ(LastHandedOverWindow(browser, object), window);
  EXPECT_EQ(out, "HWND set\n");

  // A real window, so that it is turned down for coming second and not for being invalid. The test
  // made it and has to destroy it.
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  EXPECT_EQ(instance.SetWindowHandle(other, 640, 480), NPERR_NO_ERROR);
  EXPECT_EQ(instance.SetWindow(800, 600), NPERR_NO_ERROR);
  ScriptableObjectOf(instance);
  EXPECT_EQ(LastHandedOverWindow(browser, object), window) << "later windows change nothing";
  DestroyWindow(other);
}

// No window was ever set, so there is no window procedure to give back. The cleared pdata keeps
// later callbacks from using a freed record.
TEST_F(LifecycleTest, DestroyWithoutWindowFreesTheRecord) {
  host::InstanceHost& instance = NewInstance();
  EXPECT_EQ(instance.Destroy(), NPERR_NO_ERROR);
  EXPECT_EQ(instance.npp()->pdata, nullptr);
}

TEST_F(LifecycleTest, FailedCreationHandsOutNullAndTheNextRequestRetries) {
  host::InstanceHost& instance = NewInstance();
  // Refused only after New, whose self-test creates an object too. That the request below then
  // yields null shows that New does not make the scriptable object in advance.
  browser.refusals.createObject = true;
  // Starts as something other than null, so that the null below must have been written by the
  // plug-in. The call itself still reports success.
  NPObject* object = reinterpret_cast<NPObject*>(0x1);
  EXPECT_EQ(instance.GetScriptableObject(&object), NPERR_NO_ERROR);
  EXPECT_EQ(object, nullptr);
  // The failure is not remembered: the next request tries the creation again.
  browser.refusals.createObject = false;
  EXPECT_NE(ScriptableObjectOf(instance), nullptr);
}

// Each instance's object is made on that instance, so an object keeps
// working after a later-created instance is destroyed.
TEST_F(LifecycleTest, ObjectOfTheFirstInstanceOutlivesTheSecondInstance) {
  host::InstanceHost& first = NewInstance();
  host::InstanceHost& second = NewInstance();
  NPObject* object = ScriptableObjectOf(first);
  ASSERT_NE(object, nullptr);
  // The second instance is the newer one, so a plug-in that kept just the latest instance would
  // show up here.
  EXPECT_EQ(browser.propertyWrites.back().npp, first.npp()) << "SetHWND on the served instance";
  EXPECT_EQ(second.Destroy(), NPERR_NO_ERROR);

  host::OwnedVariant type(browser);
  // Answering this property yields an object while the second instance is already gone; a call
  // made with that instance would be counted as stale.
  ASSERT_TRUE(browser.ScriptGet(nullptr, object, "PluginType", &type));
  EXPECT_EQ(type.type(), NPVariantType_Object);
  EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
}

}  // namespace
