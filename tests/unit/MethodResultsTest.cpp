// The table of what each method gives the page (scripting/MethodResults)
// against the dispatch's own table (DeviceMethods): one row for every
// method, its arguments and their paths, its kind of value, the site lock's
// codes and what a wrong argument count does. The commands' own codes are
// held to the plug-in in tests/commands/MethodResultsTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "scripting/MethodIdentifiers.h"
#include "scripting/MethodResults.h"
#include "scripting/MethodTable.h"

namespace {

const MethodResults* RowOf(const std::string& method) {
  for (const MethodResults& row : DeviceMethodResults)
    if (method == row.method) return &row;
  return nullptr;
}

bool Lists(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

PageValue ValueOf(ResultKind kind) {
  switch (kind) {
    case ResultKind::kCode:
      return PageValue::kCode;
    case ResultKind::kText:
      return PageValue::kText;
    case ResultKind::kVoid:
    case ResultKind::kUntouched:
      break;
  }
  return PageValue::kUndefined;
}

WrongCount WrongCountOf(CountRule rule) {
  switch (rule) {
    case CountRule::kRefuseLogged:
      return WrongCount::kMinusFour;
    case CountRule::kRefuseSilently:
      return WrongCount::kMinusFourUnlogged;
    case CountRule::kLogAndRun:
      break;
  }
  return WrongCount::kLoggedAndRun;
}

TEST(MethodResultsTest, EveryDeviceMethodHasOneRowThatTellsWhatTheDispatchGives) {
  std::set<std::string> named;
  for (const MethodResults& row : DeviceMethodResults)
    EXPECT_TRUE(named.insert(row.method).second) << row.method << " has two rows";

  for (const MethodEntry& entry : DeviceMethods) {
    const std::string method = MethodNames[entry.id];
    SCOPED_TRACE(method);
    const MethodResults* row = RowOf(method);
    ASSERT_NE(row, nullptr) << "no row";
    named.erase(method);

    const std::string arguments = row->arguments;
    ASSERT_EQ(arguments.size(), entry.argumentCount);
    for (size_t i = 0; i < arguments.size(); ++i) {
      EXPECT_TRUE(arguments[i] == 'D' || arguments[i] == 'P') << arguments;
      EXPECT_EQ(arguments[i] == 'P', (entry.pathArguments >> i & 1u) != 0) << "argument " << i;
    }
    EXPECT_EQ(row->value, ValueOf(entry.result));
    EXPECT_EQ(row->wrongCount, WrongCountOf(entry.countRule));

    // The site lock answers an unlisted page -6 and a refused path -7 where
    // the method gives a number (a text method "", the others nothing).
    const std::vector<int> codes = CodesOf(*row);
    EXPECT_EQ(Lists(codes, -6), entry.result == ResultKind::kCode);
    EXPECT_EQ(Lists(codes, -7), entry.result == ResultKind::kCode && entry.pathArguments != 0);
    // -4 of a command: a number method with an argument that must be digits.
    EXPECT_EQ(Lists(codes, -4),
              entry.result == ResultKind::kCode && arguments.find('D') != std::string::npos);
    if (row->value != PageValue::kCode) {
      EXPECT_STREQ(row->codes, "");
      EXPECT_EQ(row->sdk, SdkNumbers::kNone);
    }
  }
  EXPECT_TRUE(named.empty()) << "rows of no method: " << *named.begin();
}

TEST(MethodResultsTest, CodesAreReadInTheRowsOrder) {
  const MethodResults row = {"X", "", PageValue::kCode, "0 -5 -6 100", SdkNumbers::kNone,
                             WrongCount::kMinusFour};
  EXPECT_EQ(CodesOf(row), (std::vector<int>{0, -5, -6, 100}));
  const MethodResults none = {"Y", "", PageValue::kText, "", SdkNumbers::kNone,
                              WrongCount::kMinusFour};
  EXPECT_EQ(CodesOf(none), std::vector<int>{});
}

}  // namespace
