// What real NPAPI browsers do that a plain host does not: paint the element
// before NPP_SetWindow, hand over a device context instead of a window,
// call NPP_SetWindow at every size change, invalidate an element's objects
// when it goes, and let a page keep objects after their instance is gone.
#include <windows.h>

#include <algorithm>
#include <functional>

#include "tests/commands/CommandFixture.h"
#include "tests/support/WindowPixels.h"

namespace {

using BrowserWays = CommandTest;

// Handles this thread's messages for a while, as a browser's loop does.
void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    host::InstanceHost::PumpMessages();
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

size_t LinesContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return l.find(part) != std::wstring::npos;
  }));
}

// An element of its own page, in a browser with the given ways.
struct Element {
  Element(host::Browser& browser, host::PluginModule& module, const host::BrowserQuirks& quirks)
      : page(browser), host(module, page) {
    page.DefineFunction("CatchInitFinishedMessage");
    host.quirks = quirks;
    EXPECT_EQ(host.New(), NPERR_NO_ERROR);
  }
  host::Page page;
  host::InstanceHost host;  // goes before its page
};

TEST_F(BrowserWays, TheFirstPaintComesAfterTheTakeOverAndRaisesTheEventOnce) {
  for (bool paintedBefore : {false, true}) {
    SCOPED_TRACE(paintedBefore ? "painted before NPP_SetWindow" : "painted after");
    host::BrowserQuirks quirks;
    quirks.paintBeforeSetWindow = paintedBefore;
    quirks.setWindowOnResize = true;
    Element own(browser, module, quirks);
    host::InstanceHost& element = own.host;
    ASSERT_EQ(element.SetWindow(320, 240), NPERR_NO_ERROR);
    PumpFor(100);
    EXPECT_EQ(own.page.CallsOf("CatchInitFinishedMessage").size(), 1u);
    // Every size change brings NPP_SetWindow again and repaints; the event
    // stays a single one.
    for (int width : {400, 200, 640}) element.Resize(width, 240);
    RedrawWindow(element.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpFor(50);
    EXPECT_EQ(own.page.CallsOf("CatchInitFinishedMessage").size(), 1u);
    element.Destroy();
  }
}

TEST_F(BrowserWays, ADeviceContextIsNotTakenForAWindowAndTheLogSaysSoOnce) {
  host::BrowserQuirks quirks;
  quirks.giveDeviceContext = true;
  quirks.setWindowOnResize = true;
  Element own(browser, module, quirks);
  host::InstanceHost& element = own.host;
  ASSERT_EQ(element.SetWindow(320, 240), NPERR_NO_ERROR);
  element.Resize(330, 240);
  element.Resize(340, 240);
  EXPECT_EQ(GetWindowLongPtrW(element.Window(), GWLP_WNDPROC),
            static_cast<LONG_PTR>(GetClassLongPtrW(element.Window(), GCLP_WNDPROC)))
      << "the element's window was taken over through its device context";

  const std::vector<std::wstring> lines = LogLines();
  EXPECT_EQ(LinesContaining(lines, L"NPP_SetWindow："), 1u) << "not once, before any InitDevice";
  EXPECT_EQ(LinesContaining(lines, L"windowless"), 1u);

  // The camera gets no window at all, not the device context as one.
  NPObject* elementObject = nullptr;
  ASSERT_EQ(element.GetScriptableObject(&elementObject), NPERR_NO_ERROR);
  heldObjects.push_back(elementObject);
  host::OwnedVariant result(browser);
  ASSERT_TRUE(browser.ScriptCall(element.npp(), elementObject, "InitDevice", {}, &result));
  result.Reset();
  const std::string zero = "0";
  ASSERT_TRUE(browser.ScriptCall(element.npp(), elementObject, "StartDevice",
                                 {host::StringArg(zero)}, &result));
  const std::vector<std::wstring> starts = JournalOf(L"Qel_StartDevice");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back(), L"Qel_StartDevice(0, 0x00000000)");
  element.Destroy();
}

// What the page shows after StopDevice and after ReleaseDevice: no frame
// that could pass for live video, but a dark picture that stays still.
TEST_F(BrowserWays, TheVideoGoesDarkWhenTheCameraStopsOrIsReleased) {
  const auto darkShare = [](const std::vector<std::uint32_t>& pixels) {
    size_t dark = 0;
    for (std::uint32_t p : pixels)
      dark += ((p >> 16) & 0xFF) < 48 && ((p >> 8) & 0xFF) < 48 && (p & 0xFF) < 48 ? 1 : 0;
    return pixels.empty() ? 0.0 : static_cast<double>(dark) / pixels.size();
  };
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      host::InstanceHost::PumpMessages();
      if (done()) return true;
      Sleep(10);
    }
    return false;
  };
  for (const char* stop : {"StopDevice", "ReleaseDevice"}) {
    SCOPED_TRACE(stop);
    ASSERT_EQ(Call("InitDevice").number, 0);
    ASSERT_EQ(CallWithTexts("StartDevice", {"0"}).number, 0);
    const HWND window = instance->Window();
    ASSERT_TRUE(waitFor([&] { return darkShare(testing_util::WindowPixels(window)) < 0.5; }))
        << "no live picture to begin with";
    std::string(stop) == "StopDevice" ? CallWithTexts(stop, {"0"}) : Call(stop);
    std::vector<std::uint32_t> stopped;
    EXPECT_TRUE(waitFor([&] {
      stopped = testing_util::WindowPixels(window);
      return darkShare(stopped) > 0.9;
    })) << "the last frame stays as if live";
    PumpFor(200);
    EXPECT_EQ(testing_util::WindowPixels(window), stopped) << "the stopped picture moves";
  }
}

// Objects that a page keeps after removing the element keep answering, but
// nothing of theirs reaches the browser through the destroyed instance.
TEST_F(BrowserWays, ObjectsThatOutliveTheirInstanceNeverUseItsNpp) {
  Element own(browser, module, {});
  host::InstanceHost& element = own.host;
  ASSERT_EQ(element.SetWindow(320, 240), NPERR_NO_ERROR);
  NPObject* kept = nullptr;
  ASSERT_EQ(element.GetScriptableObject(&kept), NPERR_NO_ERROR);
  heldObjects.push_back(kept);
  host::OwnedVariant constructor(browser);
  ASSERT_TRUE(browser.ScriptGet(element.npp(), kept, "PluginType", &constructor));
  ASSERT_EQ(constructor.type(), NPVariantType_Object);
  host::OwnedVariant made(browser);
  EXPECT_TRUE(browser.ScriptNew(element.npp(), constructor.AsObject(), {}, &made));
  made.Reset();
  element.Destroy();

  host::OwnedVariant value(browser);
  EXPECT_TRUE(browser.ScriptGet(nullptr, kept, "PluginType", &value));
  EXPECT_EQ(value.type(), NPVariantType_Void);
  EXPECT_FALSE(browser.ScriptNew(nullptr, constructor.AsObject(), {}, &made));
  EXPECT_TRUE(browser.ScriptGet(nullptr, kept, "bar", &value)) << "the rest answers as before";
  EXPECT_EQ(value.type(), NPVariantType_Int32);
  value.Reset();
  ASSERT_TRUE(browser.ScriptCall(nullptr, kept, "GetVersion", {}, &value));
  EXPECT_EQ(value.type(), NPVariantType_String);
  EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
}

// Many elements come and go, some in a browser that invalidates their
// objects, while the page holds on to objects of each; a later element at a
// reused address never lends its NPP to an object of an earlier one.
TEST_F(BrowserWays, ChurnOfElementsWithObjectsHeldByThePage) {
  std::vector<NPObject*> held;
  for (int round = 0; round < 300; ++round) {
    host::BrowserQuirks quirks;
    quirks.invalidateObjectsOnDestroy = round % 2 == 0;
    auto element = std::make_unique<host::InstanceHost>(module, *page);
    element->quirks = quirks;
    ASSERT_EQ(element->New(), NPERR_NO_ERROR);
    if (round % 3 == 0) element->SetWindow(64, 48);
    NPObject* object = nullptr;
    ASSERT_EQ(element->GetScriptableObject(&object), NPERR_NO_ERROR);
    host::OwnedVariant constructor(browser);
    browser.ScriptGet(element->npp(), object, "PluginType", &constructor);
    if (constructor.type() == NPVariantType_Object)
      held.push_back(browser.RetainObject(constructor.AsObject()));
    held.push_back(object);
    element.reset();  // destroyed; a new one may take its address
    for (size_t i = held.size() >= 4 ? held.size() - 4 : 0; i < held.size(); ++i) {
      host::OwnedVariant value(browser);
      browser.ScriptGet(nullptr, held[i], "PluginType", &value);
      browser.ScriptNew(nullptr, held[i], {}, &value);
    }
  }
  EXPECT_EQ(browser.StaleInstanceCalls(), 0u);
  for (NPObject* object : held) browser.ReleaseObject(object);
}

}  // namespace
