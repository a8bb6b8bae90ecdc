// Every device method through the real plug-in gives what its row of the
// results table says (scripting/MethodResults; the rows against the
// dispatch's table are in tests/unit/MethodResultsTest.cpp): -4 for each
// argument that must be digits, without the SDK; the SDK's code of a failure
// where the row hands it on; the SDK's count or score where the row hands
// that on; and one of the row's own codes otherwise.
#include <algorithm>

#include "scripting/MethodResults.h"
#include "tests/commands/CommandFixture.h"

namespace {

constexpr int kSdkAnswer = 4242;

bool Lists(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class MethodResultsTest : public LoggedCommandTest {
 protected:
  // Arguments a page would pass: "0" for digits, a file of the profile for
  // a path (the site lock lets them through).
  std::vector<std::string> PageArguments(const MethodResults& row) const {
    std::vector<std::string> texts;
    for (const char* letter = row.arguments; *letter != '\0'; ++letter)
      texts.push_back(*letter == 'D' ? "0"
                                     : host::WideToUtf8(profile.path() + L"\\page" +
                                                        std::to_wstring(texts.size()) + L".jpg"));
    return texts;
  }

  // The SDK's operations that one page call of the row makes.
  std::vector<std::string> OperationsOf(const MethodResults& row) {
    QelSim_Reset();
    QelSim_ClearJournal();
    CallWithTexts(row.method, PageArguments(row));
    std::vector<std::string> operations;
    for (const std::wstring& line : Journal()) {
      const std::string name = host::WideToUtf8(line.substr(0, line.find(L'(')));
      if (name != "Qel_GetLastError" &&
          std::find(operations.begin(), operations.end(), name) == operations.end())
        operations.push_back(name);
    }
    QelSim_Reset();
    return operations;
  }
};

TEST_F(MethodResultsTest, AnArgumentThatMustBeDigitsIsRefusedBeforeTheSdk) {
  for (const MethodResults& row : DeviceMethodResults) {
    const std::string arguments = row.arguments;
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] != 'D') continue;
      SCOPED_TRACE(std::string(row.method) + ", argument " + std::to_string(i));
      std::vector<std::string> texts = PageArguments(row);
      texts[i] = "1a";
      QelSim_ClearJournal();
      const PageResult result = CallWithTexts(row.method, texts);
      if (row.value == PageValue::kCode) {
        ASSERT_EQ(result.type, NPVariantType_Int32);
        EXPECT_EQ(result.number, -4);
        EXPECT_TRUE(Lists(CodesOf(row), -4));
      } else {
        ASSERT_EQ(result.type, NPVariantType_String);
        EXPECT_EQ(result.text, "");
      }
      EXPECT_EQ(Journal(), Lines{}) << "the SDK was called";
    }
  }
}

TEST_F(MethodResultsTest, TheSdksAnswerReachesThePageWhereTheRowHandsItOn) {
  for (const MethodResults& row : DeviceMethodResults) {
    SCOPED_TRACE(row.method);
    const std::vector<std::string> operations = OperationsOf(row);
    if (operations.empty()) {
      EXPECT_EQ(row.sdk, SdkNumbers::kNone) << "no SDK call, so nothing of the SDK's";
      continue;
    }
    const std::vector<std::string> texts = PageArguments(row);
    if (row.sdk == SdkNumbers::kValue) {
      // The SDK's count, or its score of any two images.
      for (const std::string& operation : operations) QelSim_SetResult(operation.c_str(), kSdkAnswer);
      QelSim_SetSimilarity(kSdkAnswer);
      EXPECT_EQ(CallWithTexts(row.method, texts).number, kSdkAnswer);
      QelSim_Reset();
      continue;
    }
    QelSim_SetLastError(kSdkAnswer, L"failed on purpose");
    for (const std::string& operation : operations) QelSim_SetResult(operation.c_str(), 0);
    const PageResult failed = CallWithTexts(row.method, texts);
    EXPECT_TRUE(failed.succeeded);
    switch (row.value) {
      case PageValue::kCode:
        ASSERT_EQ(failed.type, NPVariantType_Int32);
        if (row.sdk == SdkNumbers::kErrorCode) {
          EXPECT_EQ(failed.number, kSdkAnswer);
        } else {
          EXPECT_TRUE(Lists(CodesOf(row), failed.number)) << failed.number;
        }
        break;
      case PageValue::kText:
        EXPECT_EQ(failed.type, NPVariantType_String);
        break;
      case PageValue::kUndefined:
        EXPECT_EQ(failed.type, NPVariantType_Void);
        break;
    }
    QelSim_Reset();
    if (row.sdk != SdkNumbers::kErrorCode) continue;
    for (const std::string& operation : operations) QelSim_SetResult(operation.c_str(), 1);
    EXPECT_EQ(CallWithTexts(row.method, texts).number, 0) << "a success";
    QelSim_Reset();
  }
}

}  // namespace
