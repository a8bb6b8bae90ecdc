/*
 * Drives the host's browser as a plug-in would, through its NPAPI function table, and checks the
 * books it keeps on objects, memory blocks and wrong calls. The fixture gives each test a fresh
 * browser, so counts start from nothing and one test's leaks cannot show in another. Page tests
 * attach a page to an NPP_t first, because calls through the table carry just that instance
 * pointer. What a call hands out has to be released or freed before the books are expected to be
 * clear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "host/Browser.h"
#include "host/Page.h"

namespace {

// A plain class, as a plug-in's would be, whose objects the host allocates.
NPClass MakePlainClass() {
  // Zeroing leaves the callbacks null, allocate and deallocate among them, so creating and freeing
  // an object falls to the host.
  NPClass c = {};
  c.structVersion = NP_CLASS_STRUCT_VERSION_CTOR;
  return c;
}
// Objects keep a pointer to their class, so it must outlive them; a global does.
NPClass plainClass = MakePlainClass();

class BrowserTest : public ::testing::Test {
 protected:
  host::Browser browser;
  // Declared after browser, since members are initialised in that order and this one calls into
  // it.
  NPNetscapeFuncs npn = browser.FunctionTable();
};

TEST_F(BrowserTest, TableIsFullAndIdentifiersAreInterned) {
  // Two 16-bit fields and 48 pointers of 4 bytes: 4 + 192 = 196, which holds in a 32-bit build.
  EXPECT_EQ(npn.size, 196);
  EXPECT_EQ(npn.version >> 8, 0);
  // geturl is the first pointer after size and version, so the rest of the table can be walked as
  // an array. The message counts from 1: slot 0 is "pointer 1".
  const void* const* slots = reinterpret_cast<const void* const*>(&npn.geturl);
  for (int i = 0; i < 48; ++i) EXPECT_NE(slots[i], nullptr) << "pointer " << i + 1;

  NPIdentifier a = npn.getstringidentifier("InitDevice");
  EXPECT_EQ(a, npn.getstringidentifier("InitDevice"));
  // Identifiers are told apart by case, as script names are.
  EXPECT_NE(a, npn.getstringidentifier("initdevice"));
  EXPECT_TRUE(npn.identifierisstring(a));
  NPIdentifier seven = npn.getintidentifier(7);
  EXPECT_EQ(seven, npn.getintidentifier(7));
  EXPECT_FALSE(npn.identifierisstring(seven));
  EXPECT_EQ(npn.intfromidentifier(seven), 7);
  // The name is a block of the caller's own; without the memfree below, Problems() would list it.
  NPUTF8* name = npn.utf8fromidentifier(a);
  EXPECT_STREQ(name, "InitDevice");
  npn.memfree(name);
  EXPECT_EQ(browser.Problems(), "");
}

TEST_F(BrowserTest, ReportsLeaksDoubleReleasesAndBadFrees) {
  NPObject* object = npn.createobject(nullptr, &plainClass);
  // Creation gives the first reference and this the second, hence the "2 reference(s)" expected
  // below.
  npn.retainobject(object);
  void* block = npn.memalloc(10);
  EXPECT_NE(browser.Problems().find("still alive with 2 reference(s)"), std::string::npos);
  EXPECT_NE(browser.Problems().find("of 10 byte(s) not freed"), std::string::npos);

  // The count goes from 2 to 1 to 0, and the object is gone after the second release.
  npn.releaseobject(object);
  npn.releaseobject(object);
  EXPECT_FALSE(browser.IsLive(object));
  npn.releaseobject(object);  // once too often
  EXPECT_EQ(browser.BadReleases(), 1u);
  npn.memfree(block);
  npn.memfree(block);  // twice
  // An array on the stack, which memalloc never gave out. With the second free of block it makes
  // the two bad frees; the first free of block was in order.
  char notHandedOut[4];
  npn.memfree(notHandedOut);
  EXPECT_EQ(browser.BadFrees(), 2u);
  EXPECT_EQ(browser.OutstandingBlocks(), 0u);
  EXPECT_EQ(browser.LiveObjectCount(), 0u);
  // Nothing is outstanding any more, but the wrong calls stay on record, so the report is not
  // empty.
  EXPECT_NE(browser.Problems(), "");
}

TEST_F(BrowserTest, ReleaseVariantValueFreesStringsAndReleasesObjects) {
  NPVariant text;
  // Three bytes hold "ab" and its terminator; the variant's length of 2 leaves the terminator out.
  auto* chars = static_cast<NPUTF8*>(npn.memalloc(3));
  std::memcpy(chars, "ab", 3);
  STRINGN_TO_NPVARIANT(chars, 2, text);
  npn.releasevariantvalue(&text);
  EXPECT_EQ(text.type, NPVariantType_Void);

  NPVariant object;
  // The macro takes no reference of its own, so the one from createobject passes to the variant
  // and releasing the variant ends the object.
  OBJECT_TO_NPVARIANT(npn.createobject(nullptr, &plainClass), object);
  npn.releasevariantvalue(&object);
  EXPECT_EQ(browser.Problems(), "");
}

// A String's characters taken out of the browser's keeping outlive it, go
// from its books at once and are freed by their last owner on another
// thread; anything else is not taken.
TEST_F(BrowserTest, AStringTakenOutlivesTheBrowsersKeeping) {
  // Declared outside the block so that it is still there after the browser it came from is
  // destroyed.
  std::shared_ptr<const char> taken;
  {
    host::Browser other;
    NPVariant text;
    auto* chars = static_cast<NPUTF8*>(other.MemAlloc(4));
    std::memcpy(chars, "abc", 4);
    STRINGN_TO_NPVARIANT(chars, 3, text);
    taken = other.TakeString(&text);
    // The same pointer, not a copy: ownership moves and the characters stay where they are.
    ASSERT_EQ(taken.get(), chars);
    EXPECT_EQ(text.type, NPVariantType_Void);
    EXPECT_EQ(other.OutstandingBlocks(), 0u);
    other.ReleaseVariantValue(&text);  // void now: nothing freed twice
    EXPECT_EQ(other.Problems(), "");
  }
  EXPECT_STREQ(taken.get(), "abc");
  // The move leaves the thread's closure as the last owner, so the reset frees the characters
  // there. It needs mutable because captures are otherwise const.
  std::thread([moved = std::move(taken)]() mutable { moved.reset(); }).join();

  char notHandedOut[] = "xy";
  NPVariant foreign;
  STRINGN_TO_NPVARIANT(notHandedOut, 2, foreign);
  // The browser did not allocate these characters, so it cannot hand them on. The variant still
  // points into the stack array and must not be released.
  EXPECT_EQ(browser.TakeString(&foreign), nullptr);
  EXPECT_EQ(foreign.type, NPVariantType_String) << "left as it was";
  NPVariant number;
  INT32_TO_NPVARIANT(5, number);
  EXPECT_EQ(browser.TakeString(&number), nullptr);
  EXPECT_EQ(number.type, NPVariantType_Int32);
  EXPECT_EQ(browser.TakeString(nullptr), nullptr);
}

TEST_F(BrowserTest, PageWindowHoldsPropertiesAndRecordsPageFunctionCalls) {
  host::Page page(browser);
  NPP_t npp = {};
  browser.AttachPage(&npp, &page);

  NPObject* window = nullptr;
  // The window comes with a reference for the caller, given back by the releaseobject near the
  // end; self holds another.
  ASSERT_EQ(npn.getvalue(&npp, NPNVWindowNPObject, &window), NPERR_NO_ERROR);
  NPVariant self;
  ASSERT_TRUE(npn.getproperty(&npp, window, npn.getstringidentifier("window"), &self));
  ASSERT_EQ(self.type, NPVariantType_Object);
  EXPECT_EQ(self.value.objectValue, window);

  page.DefineFunction("CatchButtonMessage");
  NPVariant args[2];
  INT32_TO_NPVARIANT(3, args[0]);
  // Points at a literal, so this variant is never released.
  STRINGZ_TO_NPVARIANT("C:\\face.jpg", args[1]);
  NPVariant result;
  EXPECT_TRUE(npn.invoke(&npp, self.value.objectValue,
                         npn.getstringidentifier("CatchButtonMessage"), args, 2, &result));
  // The page has no function of this name, so the call fails and nothing is recorded for it.
  EXPECT_FALSE(npn.invoke(&npp, window, npn.getstringidentifier("Undefined"), args, 0, &result));
  // A reference to the page's own list, not a snapshot: it has to show the second call further
  // down, after another function has been defined and called.
  const auto& calls = page.CallsOf("CatchButtonMessage");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].args.size(), 2u);
  EXPECT_EQ(calls[0].args[0].intValue, 3);
  EXPECT_EQ(calls[0].args[1].stringValue, "C:\\face.jpg");

  // Calls of different functions keep their order of arrival.
  page.DefineFunction("CatchGetFaceImage");
  EXPECT_TRUE(npn.invoke(&npp, window, npn.getstringidentifier("CatchGetFaceImage"), args, 0,
                         &result));
  EXPECT_TRUE(npn.invoke(&npp, window, npn.getstringidentifier("CatchButtonMessage"), args, 0,
                         &result));
  ASSERT_EQ(page.CallsOf("CatchGetFaceImage").size(), 1u);
  ASSERT_EQ(calls.size(), 2u);
  // The order numbers run across functions: button, face image, button again. Numbers counted per
  // function would not sort this way.
  EXPECT_LT(calls[0].order, page.CallsOf("CatchGetFaceImage")[0].order);
  EXPECT_LT(page.CallsOf("CatchGetFaceImage")[0].order, calls[1].order);

  NPVariant stored;
  STRINGZ_TO_NPVARIANT("kept", stored);
  EXPECT_TRUE(npn.setproperty(&npp, window, npn.getstringidentifier("note"), &stored));
  NPVariant read;
  ASSERT_TRUE(npn.getproperty(&npp, window, npn.getstringidentifier("note"), &read));
  EXPECT_EQ(std::string(read.value.stringValue.UTF8Characters, read.value.stringValue.UTF8Length),
            "kept");
  EXPECT_NE(read.value.stringValue.UTF8Characters, stored.value.stringValue.UTF8Characters)
      << "the reader gets a copy of its own";
  // Frees the reader's copy; the page's own "note" is untouched by it.
  npn.releasevariantvalue(&read);

  npn.releasevariantvalue(&self);
  npn.releaseobject(window);
  browser.DetachPage(&npp);
  page.Unload();
  // Both references taken above are back, so the one left is not the test's. No block may be left
  // either, so the stored "note" must have gone with the unload.
  EXPECT_EQ(browser.ReferenceCount(page.WindowObject()), 1u);
  EXPECT_EQ(browser.OutstandingBlocks(), 0u);
}

TEST_F(BrowserTest, RefusalsAndCallsOnAGoneInstance) {
  host::Page page(browser);
  NPP_t npp = {};
  browser.AttachPage(&npp, &page);
  NPObject* window = nullptr;
  browser.refusals.windowObject = true;
  EXPECT_NE(npn.getvalue(&npp, NPNVWindowNPObject, &window), NPERR_NO_ERROR);
  // Back to the defaults, so that each refusal is tried alone.
  browser.refusals = host::Refusals();
  browser.refusals.createObject = true;
  EXPECT_EQ(npn.createobject(&npp, &plainClass), nullptr);
  browser.refusals = host::Refusals();
  // Refusal goes by property name: "pluginobj" fails while "other" is accepted, and both attempts
  // are recorded in order.
  browser.refusals.setProperty = {"pluginobj"};
  NPVariant value;
  INT32_TO_NPVARIANT(1, value);
  EXPECT_FALSE(npn.setproperty(&npp, page.WindowObject(), npn.getstringidentifier("pluginobj"),
                               &value));
  EXPECT_TRUE(npn.setproperty(&npp, page.WindowObject(), npn.getstringidentifier("other"),
                              &value));
  ASSERT_EQ(browser.propertyWrites.size(), 2u);
  EXPECT_FALSE(browser.propertyWrites[0].accepted);
  EXPECT_TRUE(browser.propertyWrites[1].accepted);

  browser.DetachPage(&npp);  // the instance is gone
  EXPECT_EQ(npn.createobject(&npp, &plainClass), nullptr);
  // The createobject refused earlier had a live instance and does not count; just the call after
  // the detach does.
  EXPECT_EQ(browser.StaleInstanceCalls(), 1u);
}

}  // namespace
