// The scriptable object's own state: the window handle that reaches it, and
// the instance it is made for.
#include <gtest/gtest.h>

#include <cstring>

#include "host/Browser.h"
#include "host/Page.h"
#include "npapi/BrowserFuncs.h"
#include "plugin/PluginCallbacks.h"
#include "plugin/PluginInstance.h"
#include "scripting/MethodIdentifiers.h"
#include "scripting/PluginClasses.h"
#include "scripting/ScriptString.h"
#include "scripting/ScriptablePluginObject.h"
#include "simulator/SimulatorControl.h"

// SetUp calls this entry point directly, in the role of a browser loading the plugin, and so needs
// a declaration of its own.
extern "C" NPError OSCALL NP_Initialize(NPNetscapeFuncs* browserFuncs);

namespace {

// Every test starts with an initialised plugin and two live instances on one shared page. Two are
// needed to tell an object's own instance from the one created last.
class ScriptableObjectStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = browser.FunctionTable();
    // The function table has to be filled and passed to the plugin before the first NPP_New. The
    // fatal assertion ends SetUp here, since no instance can be tested without it.
    ASSERT_EQ(NP_Initialize(&table), NPERR_NO_ERROR);
    page = std::make_unique<host::Page>(browser);
    for (NPP_t& npp : npps) {
      // The page is attached before NPP_New, so it is already in place should the instance ask the
      // browser for it while being created. npps[0] is created first, which leaves npps[1] as the
      // most recent instance. What creation prints is captured and dropped.
      browser.AttachPage(&npp, page.get());
      ::testing::internal::CaptureStdout();
      ASSERT_EQ(NPP_New(nullptr, &npp, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
      ::testing::internal::GetCapturedStdout();
    }
  }
  // Teardown runs in reverse: object references go first, then the instances, then the page.
  // Problems() is read last so that a complaint raised by any of these steps still fails the test.
  void TearDown() override {
    for (NPObject* o : held) browser.ReleaseObject(o);
    for (NPP_t& npp : npps) {
      NPP_Destroy(&npp, nullptr);
      browser.DetachPage(&npp);
    }
    page.reset();
    EXPECT_EQ(browser.Problems(), "");
  }

  // Fetches the object the way a browser does, through NPP_GetValue. The reference received is
  // noted in held and given back by TearDown, so a test must not release the result itself. A null
  // object is passed on as null and not recorded.
  ScriptablePluginObject* ObjectOf(NPP_t& npp) {
    NPObject* object = nullptr;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(NPP_GetValue(&npp, NPPVpluginScriptableNPObject, &object), NPERR_NO_ERROR);
    ::testing::internal::GetCapturedStdout();
    if (object != nullptr) held.push_back(object);
    return static_cast<ScriptablePluginObject*>(object);
  }

  // Assigns the property through the class's function table, the route a page's script takes. The
  // return value tells whether the assignment was accepted, and printed is replaced by whatever
  // reached standard output, so "" proves that nothing was printed.
  bool SetHwnd(ScriptablePluginObject* object, const NPVariant& value, std::string* printed) {
    ::testing::internal::CaptureStdout();
    const bool ok = object->_class->setProperty(object, MethodIdentifiers[kSetHWND], &value);
    *printed = ::testing::internal::GetCapturedStdout();
    return ok;
  }

  host::Browser browser;
  NPNetscapeFuncs table = {};
  std::unique_ptr<host::Page> page;
  NPP_t npps[2] = {};
  // One entry for each successful ObjectOf call, hence one release for each reference received.
  std::vector<NPObject*> held;
};

TEST_F(ScriptableObjectStateTest, StartsEmpty) {
  // Created straight from the class, without NPP_GetValue, so the fields are seen before anything
  // hands the object a window. It is not in held, and the test has to release it at the end.
  NPObject* raw = BrowserFuncs.createobject(&npps[0], &scriptablePluginClass);
  auto* object = static_cast<ScriptablePluginObject*>(raw);
  EXPECT_EQ(object->npp, &npps[0]);
  EXPECT_FALSE(object->operationLog);
  EXPECT_EQ(object->windowHandle, nullptr);
  EXPECT_TRUE(object->lastMessage.empty());
  EXPECT_TRUE(object->versionText.empty());
  EXPECT_TRUE(object->argumentTexts.empty());
  EXPECT_EQ(object->resultMemory, ScriptEngineMemory());
  // The browser gives the same identifier for the same name, so equality shows that this table
  // entry was filled with the name the enum constant stands for.
  EXPECT_EQ(MethodIdentifiers[kMatchFinger], browser.StringIdentifier("MatchFinger"));
  browser.ReleaseObject(raw);
}

TEST_F(ScriptableObjectStateTest, WindowHandleArrivesOnlyThroughTheHandOver) {
  ScriptablePluginObject* object = ObjectOf(npps[0]);
  std::string printed;
  {
    // The assignment is accepted while this guard is alive. The inner braces end its life before
    // the next assignment is tried, and the same value type is then refused.
    ScriptablePluginObject::WindowHandOver handOver(*object);
    EXPECT_TRUE(SetHwnd(object, host::IntArg(12345), &printed));
  }
  EXPECT_EQ(printed, "HWND set\n");
  EXPECT_EQ(object->windowHandle, reinterpret_cast<HWND>(12345));

  // Outside the hand-over a page's assignment is refused and changes nothing.
  EXPECT_FALSE(SetHwnd(object, host::IntArg(777), &printed));
  EXPECT_EQ(printed, "");
  EXPECT_EQ(object->windowHandle, reinterpret_cast<HWND>(12345));
  {
    ScriptablePluginObject::WindowHandOver handOver(*object);
    // 777.0 is a whole number, but its variant is tagged as a double. The tag decides, so it is
    // refused even during a hand-over, and 12345 stays in place.
    EXPECT_FALSE(SetHwnd(object, host::DoubleArg(777.0), &printed)) << "integers only";
  }
  EXPECT_EQ(object->windowHandle, reinterpret_cast<HWND>(12345));
}

TEST_F(ScriptableObjectStateTest, ObjectIsMadeOnItsOwnInstanceAndGetsItsWindow) {
  // A real window, so that NPP_SetWindow gets a valid handle. It is a popup without WS_VISIBLE and
  // does not appear on screen.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                                nullptr, nullptr);
  NPWindow npWindow = {};
  npWindow.window = window;
  npWindow.type = NPWindowTypeWindow;
  // The window is set before the object is first asked for, so the handle has to be kept by the
  // instance and passed on when the object is obtained.
  ASSERT_EQ(NPP_SetWindow(&npps[0], &npWindow), NPERR_NO_ERROR);

  ScriptablePluginObject* first = ObjectOf(npps[0]);
  EXPECT_EQ(first->npp, &npps[0]) << "not the most recently created instance";
  EXPECT_EQ(currentInstance, &npps[1]);
  EXPECT_EQ(first->windowHandle, window);
  // npps[1] was given no window, so null here shows that the handle did not leak from one instance
  // to the other.
  EXPECT_EQ(ObjectOf(npps[1])->windowHandle, nullptr);
  DestroyWindow(window);
}

// Follows three calls on one object. The first fills three slots. The second passes one text and
// replaces slot 0 alone, so the vector keeps its size of 3. The third passes a text and an
// integer: slot 1 is reached by something that is no string and loses its text, while slot 2 keeps
// the empty text of the first call.
TEST_F(ScriptableObjectStateTest, ArgumentTextsKeepPositionsThatALaterCallDidNotReach) {
  ScriptablePluginObject* object = ObjectOf(npps[0]);
  auto call = [&](const std::vector<NPVariant>& args) {
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    EXPECT_TRUE(object->_class->invoke(object, MethodIdentifiers[kFoo], args.data(),
                                       static_cast<uint32_t>(args.size()), &result));
  };
  auto text = [&](size_t i) -> std::wstring {
    const wchar_t* t = object->argumentTexts[i].get();
    return t == nullptr ? L"<none>" : t;
  };
  call({host::StringArg("a"), host::StringArg(u8"中文"), host::StringArg("")});
  call({host::StringArg("x")});
  ASSERT_EQ(object->argumentTexts.size(), 3u);
  EXPECT_EQ(text(0), L"x");
  EXPECT_EQ(text(1), L"中文");
  EXPECT_EQ(text(2), L"");
  call({host::StringArg("y"), host::IntArg(5)});
  EXPECT_EQ(text(0), L"y");
  EXPECT_EQ(text(1), L"<none>");
  EXPECT_EQ(text(2), L"");
}

TEST_F(ScriptableObjectStateTest, CommandsKeepTheirPreparationOrFailureTextInLastMessage) {
  ScriptablePluginObject* object = ObjectOf(npps[0]);
  // Returns the integer the command answers with. The device index travels as a string, which is
  // what lets the test pass one that is not a number.
  auto start = [&](const char* index) {
    const NPVariant arg = host::StringArg(index);
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    EXPECT_TRUE(object->_class->invoke(object, MethodIdentifiers[kStartDevice], &arg, 1, &result));
    return result.value.intValue;
  };
  QelSim_Reset();
  QelSim_SetResult("Qel_StartDevice", 1);  // the simulated camera has no device 4
  // "4" reads as a number, so the command gets as far as the device call and its preparation text
  // remains. "4b" does not, and the answer -4 comes with a failure text that replaces the earlier
  // message.
  EXPECT_EQ(start("4"), 0);
  EXPECT_EQ(object->lastMessage, L"准备启动设备 4");
  EXPECT_EQ(start("4b"), -4);
  EXPECT_EQ(object->lastMessage, L"启动设备失败(Error-4)");
  // The scripted result lives in the simulator, not in the fixture, so it would carry over into
  // later tests if it were not reset.
  QelSim_Reset();
}

TEST_F(ScriptableObjectStateTest, ScriptStringsAreUtf8BlocksOfTheBrowser) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  // The cases cover one to four UTF-8 bytes per character. The third text takes 3 + 3 + 2 + 3 = 11
  // bytes, and the last character is a surrogate pair in UTF-16 that must become a single 4-byte
  // sequence.
  const Case cases[] = {
      {L"", ""},
      {L"3.0.47.0", "3.0.47.0"},
      {L"中文é丂", u8"中文é丂"},
      {L"𠀀", u8"𠀀"},
  };
  for (const Case& c : cases) {
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    ASSERT_TRUE(MakeScriptString(c.wide, &result));
    ASSERT_EQ(result.type, NPVariantType_String);
    const NPString& s = NPVARIANT_TO_STRING(result);
    EXPECT_EQ(std::string(s.UTF8Characters, s.UTF8Length), c.utf8);
    // The terminator lies outside UTF8Length, so the block is one byte longer than the reported
    // text. This holds for the empty text too, which therefore still needs a block.
    EXPECT_EQ(s.UTF8Characters[s.UTF8Length], '\0');
    browser.ReleaseVariantValue(&result);
  }
  // Makes the browser's allocation fail. The result starts as an integer so that a string or void
  // variant written before the failure was noticed would show.
  browser.refusals.memAlloc = true;
  NPVariant result;
  INT32_TO_NPVARIANT(7, result);
  EXPECT_FALSE(MakeScriptString(L"x", &result));
  EXPECT_EQ(result.type, NPVariantType_Int32) << "untouched";
  browser.refusals.memAlloc = false;
}

// A large result the SDK wrote into the script engine's memory is the
// String itself; a block of any other memory, or one with no room for the
// terminator, is copied.
TEST_F(ScriptableObjectStateTest, AUtf8BlockOfTheScriptEngineBecomesTheStringItself) {
  struct Case {
    const BlockMemory* memory;
    size_t blockSize;
    bool handedOver;
  };
  const Case cases[] = {
      {ScriptEngineMemory(), 8, true},
      {ScriptEngineMemory(), 4, true},
      {ScriptEngineMemory(), 3, false},  // no room for the terminator
      {nullptr, 8, false},               // the system's pages
  };
  for (const Case& c : cases) {
    // "abc" takes 3 bytes and its terminator a fourth. A block of 4 is thus the smallest that can
    // be handed over, and one of 3 has to be copied even though its memory is of the right kind.
    ZeroedBytes block(c.blockSize, c.memory);
    ASSERT_NE(block.data(), nullptr);
    std::memcpy(block.data(), "abc", 3);
    // A zero already at this place could pass for a terminator that was not written.
    if (c.blockSize > 3) block.data()[3] = 'x';  // written over by the terminator
    // Taken before the move, because the block gives up its memory there. Comparing addresses
    // afterwards tells a hand-over from a copy.
    const char* const bytes = block.data();
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    ASSERT_TRUE(MakeScriptString(CommandText::Utf8(std::move(block), 3), &result));
    ASSERT_EQ(result.type, NPVariantType_String);
    const NPString& s = NPVARIANT_TO_STRING(result);
    EXPECT_EQ(std::string(s.UTF8Characters, s.UTF8Length), "abc") << c.blockSize;
    EXPECT_EQ(s.UTF8Characters[3], '\0') << c.blockSize;
    EXPECT_EQ(s.UTF8Characters == bytes, c.handedOver) << c.blockSize;
    // The count is the same either way: a handed-over block is now the String's, and after a copy
    // the source must already have been freed.
    EXPECT_EQ(browser.OutstandingBlocks(), 1u) << "one block, the String's";
    browser.ReleaseVariantValue(&result);
    EXPECT_EQ(browser.OutstandingBlocks(), 0u);
  }
}

}  // namespace
