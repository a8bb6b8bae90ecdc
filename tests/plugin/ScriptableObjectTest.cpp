// The scriptable object as a page sees it: its properties, methods, default
// call and constructable objects.
#include "tests/plugin/PluginFixture.h"

namespace {

// Drives the plug-in's scriptable NPObject through two routes: the host browser's Script* calls,
// as a page would reach it, and the function pointers in the object's NPClass, which show the raw
// answers. SetUp makes an instance and takes its scriptable object, and the tests then work on
// that pointer. Printed text is captured around a call when it is part of the expected behaviour
// or would clutter the run. The refusals flags make the host turn down allocation or object
// creation, so the failure paths can be reached too.
class ScriptableObjectTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    instance = &NewInstance();
    object = ScriptableObjectOf(*instance);
    // A fatal failure here keeps the test body from running, so the tests use object without a
    // null check.
    ASSERT_NE(object, nullptr);
  }

  // Reading has a side effect: each successful read moves the count on by five, so an extra call
  // shifts every number expected after it. The checks are EXPECT because gtest's ASSERT macros
  // need a function returning void.
  int32_t ReadBar(NPObject* from) {
    host::OwnedVariant value(browser);
    EXPECT_TRUE(browser.ScriptGet(nullptr, from, "bar", &value));
    EXPECT_EQ(value.type(), NPVariantType_Int32);
    return value.AsInt();
  }

  NPIdentifier Id(const char* name) { return browser.StringIdentifier(name); }

  host::InstanceHost* instance = nullptr;
  NPObject* object = nullptr;
};

const char* const kCommands[] = {
    "InitDevice",          "StartDevice",          "StopDevice",           "ReleaseDevice",
    "GetDeviceCount",      "SetResolution",        "GetResolution",        "SetCutPageType",
    "SetColorMode",        "CaptureImage",         "SetDeviceAngle",       "GetVersion",
    "SetImagePara",        "StartRecordingVideo",  "StopRecordingVideo",   "ReadIDCard",
    "FaceVertify",         "EncodeBase64",         "RecognizeBarcode",     "GetDeviceDetails",
    "MakeMultiPageFile",   "Merge2Images",         "SetDevicePara",        "StartLivingRecognize",
    "InitFingerRecognizer", "ReleaseFingerRecognizer", "CaptureFinger",     "MatchFinger",
};
// Guards against a lost comma: two adjacent literals would join into one name, leaving 27 entries
// that still compile.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 28, "28 device commands");

// Both pointers draw on one running count: 17, then 22 through pluginobj, then 27. The write of 99
// reports success and prints its line but leaves the count alone, or the last read would not be 22
// + 5.
TEST_F(ScriptableObjectTest, BarCountsUpByFiveAcrossObjectsAndIgnoresWrites) {
  NPObject* pluginobj = page->Property("pluginobj").value.objectValue;
  EXPECT_EQ(ReadBar(object), 17);
  EXPECT_EQ(ReadBar(pluginobj), 22);
  const std::string out =
      StdoutOf([&] { EXPECT_TRUE(browser.ScriptSet(nullptr, object, "bar", host::IntArg(99))); });
  EXPECT_EQ(out, "bar set\n");
  EXPECT_EQ(ReadBar(object), 27);
}

TEST_F(ScriptableObjectTest, OnlyBarAndPluginTypeAreProperties) {
  // Asking the class directly shows the plug-in's own answer, with no host code in between.
  NPClass* c = object->_class;
  EXPECT_TRUE(c->hasProperty(object, Id("bar")));
  EXPECT_TRUE(c->hasProperty(object, Id("PluginType")));
  for (const char* name : {"SetHWND", "foo", "InitDevice", "nothing"})
    EXPECT_FALSE(c->hasProperty(object, Id(name))) << name;

  // An unrecognised name reads as Void with success, even asked directly.
  NPVariant value;
  // Starts as an Int32 so that finding Void afterwards proves getProperty wrote the result rather
  // than left it untouched.
  INT32_TO_NPVARIANT(5, value);
  EXPECT_TRUE(c->getProperty(object, Id("nothing"), &value));
  EXPECT_EQ(value.type, NPVariantType_Void);
  host::OwnedVariant read(browser);
  EXPECT_TRUE(browser.ScriptGet(nullptr, object, "nothing", &read));
  EXPECT_EQ(read.type(), NPVariantType_Void);

  EXPECT_FALSE(c->setProperty(object, Id("nothing"), &value));
  EXPECT_FALSE(c->removeProperty(object, Id("bar")));
  NPIdentifier* names = nullptr;
  uint32_t count = 0;
  // Enumeration is refused, so names holds no list to read or free.
  EXPECT_FALSE(c->enumerate(object, &names, &count));
}

TEST_F(ScriptableObjectTest, MethodsAreFooAndTheDeviceCommands) {
  NPClass* c = object->_class;
  EXPECT_TRUE(c->hasMethod(object, Id("foo")));
  for (const char* name : kCommands) EXPECT_TRUE(c->hasMethod(object, Id(name))) << name;
  // "bar" and "PluginType" are properties and must not double as methods; "initdevice" shows that
  // case counts in the lookup.
  for (const char* name : {"bar", "PluginType", "SetHWND", "initdevice", "Unknown"})
    EXPECT_FALSE(c->hasMethod(object, Id(name))) << name;

  host::OwnedVariant result(browser);
  const std::string arg = "x";
  EXPECT_TRUE(browser.ScriptCall(nullptr, object, "foo", {host::StringArg(arg), host::IntArg(1)},
                                 &result));
  EXPECT_EQ(result.type(), NPVariantType_Void);
  EXPECT_FALSE(browser.ScriptCall(nullptr, object, "Unknown", {}, &result));
}

TEST_F(ScriptableObjectTest, DefaultCallReturnsItsText) {
  host::OwnedVariant result(browser);
  // Taken before the call, so the later comparison covers just what this call does and not earlier
  // frees.
  const int freedBefore = browser.CallCount("memfree");
  const std::string out = StdoutOf([&] {
    EXPECT_TRUE(browser.ScriptCallDefault(nullptr, object, {host::IntArg(1)}, &result));
  });
  EXPECT_EQ(out, "ScriptablePluginObject default method called!\n");
  ASSERT_EQ(result.type(), NPVariantType_String);
  EXPECT_EQ(result.AsString(), "default method return val");
  // The length leaves out the terminator: 7 + 1 + 6 + 1 + 6 + 1 + 3 = 25 characters. The next
  // check reads index 25, one past the counted text, so the block must hold at least 26 bytes.
  EXPECT_EQ(result.get().value.stringValue.UTF8Length, 25u);
  EXPECT_EQ(result.get().value.stringValue.UTF8Characters[25], '\0');
  // Compared while result is still in scope: the returned block now belongs to the caller, and a
  // free by the plug-in would leave result pointing at released memory.
  EXPECT_EQ(browser.CallCount("memfree"), freedBefore) << "the browser frees the block";
}

TEST_F(ScriptableObjectTest, PluginTypeGivesDistinctObjectsAndNewAThird) {
  host::OwnedVariant first(browser), second(browser), third(browser);
  ASSERT_TRUE(browser.ScriptGet(nullptr, object, "PluginType", &first));
  ASSERT_TRUE(browser.ScriptGet(nullptr, object, "PluginType", &second));
  ASSERT_EQ(first.type(), NPVariantType_Object);
  ASSERT_EQ(second.type(), NPVariantType_Object);
  // Both variants are held at once, so different addresses really mean different objects and not
  // one address used again.
  EXPECT_NE(first.AsObject(), second.AsObject());
  EXPECT_EQ(browser.ReferenceCount(first.AsObject()), 1u) << "the page owns the only reference";

  const std::string out = StdoutOf(
      [&] { EXPECT_TRUE(browser.ScriptNew(nullptr, first.AsObject(), {}, &third)); });
  EXPECT_EQ(out, "Creating new ConstructablePluginObject!\n");
  ASSERT_EQ(third.type(), NPVariantType_Object);
  EXPECT_NE(third.AsObject(), first.AsObject());
  EXPECT_NE(third.AsObject(), second.AsObject());
  // Sharing the class means that what New returns is the same kind of object as the one it was
  // called on.
  EXPECT_EQ(third.AsObject()->_class, first.AsObject()->_class);

  // The constructable objects do nothing but construct.
  NPObject* made = first.AsObject();
  EXPECT_FALSE(made->_class->hasMethod(made, Id("foo")));
  EXPECT_FALSE(made->_class->hasProperty(made, Id("bar")));
  host::OwnedVariant none(browser);
  EXPECT_FALSE(browser.ScriptCallDefault(nullptr, made, {}, &none));
}

TEST_F(ScriptableObjectTest, CreationFailuresMakePluginTypeAndNewFail) {
  host::OwnedVariant made(browser);
  // Fetched before creation is refused; afterwards PluginType yields no object, and there would be
  // nothing to call New on.
  ASSERT_TRUE(browser.ScriptGet(nullptr, object, "PluginType", &made));
  browser.refusals.createObject = true;
  host::OwnedVariant result(browser);
  EXPECT_FALSE(browser.ScriptGet(nullptr, object, "PluginType", &result));
  EXPECT_EQ(result.type(), NPVariantType_Void);
  // The output is captured and dropped, since only the failure matters here.
  StdoutOf([&] { EXPECT_FALSE(browser.ScriptNew(nullptr, made.AsObject(), {}, &result)); });
}

TEST_F(ScriptableObjectTest, NewOnTheScriptableObjectFails) {
  host::OwnedVariant result(browser);
  EXPECT_FALSE(browser.ScriptNew(nullptr, object, {}, &result));
}

// Tried as both Int32 and Double because a script number can reach a plug-in in either form. Empty
// output matters as well: an accepted write to "bar" prints a line, while this refused one must
// stay silent.
TEST_F(ScriptableObjectTest, PageCannotSetTheWindowHandle) {
  for (const NPVariant& value : {host::IntArg(12345), host::DoubleArg(12345.0)}) {
    const std::string out =
        StdoutOf([&] { EXPECT_FALSE(browser.ScriptSet(nullptr, object, "SetHWND", value)); });
    EXPECT_EQ(out, "");
  }
}

// The default call returns its text in browser-allocated memory. When that allocation is refused
// the call must report failure and leave Void, not a String with no characters behind it.
TEST_F(ScriptableObjectTest, DefaultCallWithoutMemoryFailsCleanly) {
  browser.refusals.memAlloc = true;
  host::OwnedVariant result(browser);
  StdoutOf([&] { EXPECT_FALSE(browser.ScriptCallDefault(nullptr, object, {}, &result)); });
  EXPECT_EQ(result.type(), NPVariantType_Void);
}

}  // namespace
