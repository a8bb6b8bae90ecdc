// What NP_Initialize keeps of the browser's table.
#include <gtest/gtest.h>

#include <cstring>

#include "host/Browser.h"
#include "npapi/BrowserFuncs.h"

extern "C" NPError OSCALL NP_Initialize(NPNetscapeFuncs* browserFuncs);

namespace {

TEST(BrowserFuncsTest, KeepsTheFortyFunctionsThroughSetexceptionOnly) {
  host::Browser browser;
  NPNetscapeFuncs table = browser.FunctionTable();
  table.size = 196;
  table.version = 27;
  ASSERT_EQ(NP_Initialize(&table), NPERR_NO_ERROR);
  EXPECT_EQ(BrowserFuncs.size, 196);
  EXPECT_EQ(BrowserFuncs.version, 27);
  // The offset takes in size, version and every pointer before pushpopupsenabledstate, so one
  // comparison covers all that must be copied.
  EXPECT_EQ(std::memcmp(&BrowserFuncs, &table, offsetof(NPNetscapeFuncs, pushpopupsenabledstate)),
            0);
  EXPECT_EQ(BrowserFuncs.pushpopupsenabledstate, nullptr);
  EXPECT_EQ(BrowserFuncs.construct, nullptr);
  EXPECT_EQ(BrowserFuncs.getauthenticationinfo, nullptr);
}

TEST(BrowserFuncsTest, RefusedTablesLeaveTheCopyAndALaterOneReplacesIt) {
  host::Browser browser;
  NPNetscapeFuncs first = browser.FunctionTable();
  ASSERT_EQ(NP_Initialize(&first), NPERR_NO_ERROR);

  // The null memalloc marks this table: had a refused call copied it, the check of memalloc below
  // would fail.
  NPNetscapeFuncs bad = first;
  bad.memalloc = nullptr;
  bad.size = 195;
  EXPECT_EQ(NP_Initialize(&bad), NPERR_INVALID_FUNCTABLE_ERROR);
  // The size is made acceptable again so that the version alone causes the second refusal.
  bad.size = 196;
  bad.version = 0x0100;
  EXPECT_EQ(NP_Initialize(&bad), NPERR_INCOMPATIBLE_VERSION_ERROR);
  EXPECT_EQ(BrowserFuncs.memalloc, first.memalloc);

  NPNetscapeFuncs second = first;
  second.version = 19;
  // A null function is no ground for refusal, and its arrival in the copy shows that the old
  // pointer was replaced, not kept.
  second.memalloc = nullptr;
  EXPECT_EQ(NP_Initialize(&second), NPERR_NO_ERROR);
  EXPECT_EQ(BrowserFuncs.version, 19);
  EXPECT_EQ(BrowserFuncs.memalloc, nullptr);
  // BrowserFuncs outlives this test, so the full table goes back in place of the one without
  // memalloc.
  ASSERT_EQ(NP_Initialize(&first), NPERR_NO_ERROR);
}

}  // namespace
