// The page's address as a plug-in can learn it: NPNVdocumentOrigin, and
// window.location with its parts when a browser refuses that.
#include <gtest/gtest.h>

#include "host/Browser.h"
#include "host/Page.h"

namespace {

TEST(PageAddress, PartsAndOriginAsABrowserReportsThem) {
  struct Case {
    const char* href;
    const char* protocol;
    const char* host;
    const char* origin;
  } cases[] = {
      {"https://counter.bank.example/queue?x=1", "https:", "counter.bank.example",
       "https://counter.bank.example"},
      {"HTTP://Counter.Bank.Example:8080#top", "http:", "Counter.Bank.Example:8080",
       "http://Counter.Bank.Example:8080"},
      {"http://user:pw@127.0.0.1:81/", "http:", "127.0.0.1:81", "http://127.0.0.1:81"},
      {"http://[::1]:5000/a", "http:", "[::1]:5000", "http://[::1]:5000"},
      {"file:///C:/pages/counter.html", "file:", "", "file://"},
      {"data:text/html,<p>", "data:", "", "null"},
      {"about:blank", "about:", "", "null"},
      {"http:no-slashes", "http:", "", "null"},
      {"", "", "", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    const host::PageAddress a = host::ParsePageAddress(c.href);
    // The address itself is kept as given, capitals included.
    EXPECT_EQ(a.href, c.href);
    EXPECT_EQ(a.protocol, c.protocol);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.origin, c.origin);
  }
}

// Holds the page by pointer so that TearDown can destroy it before asking the browser what is left
// over.
class PageOrigin : public ::testing::Test {
 protected:
  // Copies the answer and frees the browser's block. A refusal and an empty origin both come back
  // as "", so callers have to look at error to know whether there was an answer.
  std::string DocumentOrigin(NPError* error) {
    // Starts as null, so a call that fails without setting it is not read as a string.
    char* text = nullptr;
    *error = npn.getvalue(&npp, NPNVdocumentOrigin, &text);
    std::string origin = text != nullptr ? text : "";
    if (text != nullptr) npn.memfree(text);
    return origin;
  }
  void TearDown() override {
    // The order matters: detach while the page still exists, then destroy it so that its own
    // objects are released, and look for leaks last.
    browser.DetachPage(&npp);
    page.reset();
    EXPECT_EQ(browser.Problems(), "");
  }

  host::Browser browser;
  NPNetscapeFuncs npn = browser.FunctionTable();
  std::unique_ptr<host::Page> page = std::make_unique<host::Page>(browser);
  NPP_t npp = {};
  host::BrowserQuirks quirks;
};

TEST_F(PageOrigin, AnsweredFromTheLocationOverriddenOrRefused) {
  // quirks goes in by address, so a flag set after this still takes effect, as
  // refuseDocumentOrigin does below.
  browser.AttachPage(&npp, page.get(), &quirks);
  NPError error;
  EXPECT_EQ(DocumentOrigin(&error), "http://localhost") << "a new page";
  page->SetLocation("https://counter.bank.example/q");
  EXPECT_EQ(DocumentOrigin(&error), "https://counter.bank.example");
  EXPECT_EQ(error, NPERR_NO_ERROR);
  // Overrides what the location would give. Empty means there is no origin and the call fails,
  // whereas "null" below is an answer like any other.
  page->SetDocumentOrigin("");
  EXPECT_EQ(DocumentOrigin(&error), "");
  EXPECT_NE(error, NPERR_NO_ERROR) << "no origin to be had";
  page->SetDocumentOrigin("null");
  EXPECT_EQ(DocumentOrigin(&error), "null");
  // The refusal wins over the "null" still set on the page.
  quirks.refuseDocumentOrigin = true;
  EXPECT_EQ(DocumentOrigin(&error), "");
  EXPECT_NE(error, NPERR_NO_ERROR);

  // window.location still answers, through the browser's own objects.
  NPObject* window = nullptr;
  ASSERT_EQ(npn.getvalue(&npp, NPNVWindowNPObject, &window), NPERR_NO_ERROR);
  NPVariant location;
  ASSERT_TRUE(npn.getproperty(&npp, window, npn.getstringidentifier("location"), &location));
  ASSERT_TRUE(NPVARIANT_IS_OBJECT(location));
  // These parts come from SetLocation; neither the overridden origin nor the refusal changes them.
  for (const auto& part : {std::make_pair("href", "https://counter.bank.example/q"),
                           std::make_pair("protocol", "https:"),
                           std::make_pair("host", "counter.bank.example")}) {
    NPVariant value;
    ASSERT_TRUE(npn.getproperty(&npp, NPVARIANT_TO_OBJECT(location),
                                npn.getstringidentifier(part.first), &value));
    ASSERT_TRUE(NPVARIANT_IS_STRING(value)) << part.first;
    // Read by length, since an NPString need not end in a zero.
    EXPECT_EQ(std::string(value.value.stringValue.UTF8Characters,
                          value.value.stringValue.UTF8Length),
              part.second);
    npn.releasevariantvalue(&value);
  }
  npn.releasevariantvalue(&location);
  npn.releaseobject(window);
}

TEST_F(PageOrigin, InvalidatedObjectsRefuseEveryScriptOperation) {
  // Static, because a lambda can become a plain function pointer only if it captures nothing.
  static int invalidations = 0;
  NPClass counted = {};
  counted.structVersion = NP_CLASS_STRUCT_VERSION_CTOR;
  counted.invalidate = [](NPObject*) { ++invalidations; };
  counted.hasProperty = [](NPObject*, NPIdentifier) { return true; };
  counted.getProperty = [](NPObject*, NPIdentifier, NPVariant* r) {
    INT32_TO_NPVARIANT(1, *r);
    return true;
  };
  browser.AttachPage(&npp, page.get(), &quirks);
  NPObject* object = browser.CreateObject(&npp, &counted);
  // Belongs to no instance, so invalidating npp's objects must pass it by.
  NPObject* unowned = browser.CreateObject(nullptr, &counted);
  host::OwnedVariant value(browser);
  EXPECT_TRUE(browser.ScriptGet(&npp, object, "x", &value));
  browser.InvalidateObjectsOf(&npp);
  // The second call finds the object already invalidated and must not call its class again.
  browser.InvalidateObjectsOf(&npp);
  EXPECT_EQ(invalidations, 1) << "once per object, and only the instance's";
  EXPECT_FALSE(browser.ScriptGet(&npp, object, "x", &value));
  EXPECT_TRUE(browser.ScriptGet(nullptr, unowned, "x", &value));
  // Invalidation does not give back the reference. Both go here, while counted, which the objects
  // point to, still exists.
  browser.ReleaseObject(object);
  browser.ReleaseObject(unowned);
}

}  // namespace
