// Linked into every test program: when CTest names the ANSI code page that a
// run is for, the run fails unless Wine really gives that code page. A
// machine without the locale would otherwise run the 936 cases as 1252 and
// pass them for nothing.
#include <windows.h>

#include <cwchar>

#include <gtest/gtest.h>

namespace {

class CodePageCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    wchar_t value[16] = {};
    const DWORD n = GetEnvironmentVariableW(L"VISTREL_EXPECTED_ACP", value, 16);
    if (n == 0 || n >= 16) return;
    ASSERT_EQ(GetACP(), std::wcstoul(value, nullptr, 10))
        << "the locale did not give the expected ANSI code page";
  }
};

::testing::Environment* const codePageCheck =
    ::testing::AddGlobalTestEnvironment(new CodePageCheck);

}  // namespace
