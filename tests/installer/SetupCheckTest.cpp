// npVistrelSetupCheck.dll as the setup program calls it, through NSIS's
// plug-in interface: the three texts on its stack, and the refusal (or "")
// left there in their place, naming the option, the entry and the fault.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/installer/WindowsTools.h"

namespace {

// NSIS's stack: blocks from GlobalAlloc, each a link and a text.
struct StackItem {
  StackItem* next;
  wchar_t text[1];
};
constexpr int kStringSize = 1024;  // NSIS_MAX_STRLEN

void Push(StackItem** top, const std::wstring& text) {
  auto* item = static_cast<StackItem*>(
      GlobalAlloc(GPTR, sizeof(StackItem) + kStringSize * sizeof(wchar_t)));
  lstrcpynW(item->text, text.c_str(), kStringSize);
  item->next = *top;
  *top = item;
}

using PluginFunction = void(__cdecl*)(HWND, int, wchar_t*, StackItem**, void*);

class SetupCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW((installer_testing::ProgramFolder() +
                            L"\\..\\shipped\\setup-check\\npVistrelSetupCheck.dll").c_str());
    ASSERT_NE(module_, nullptr);
    check_ = reinterpret_cast<PluginFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "SiteLockValues")));
    ASSERT_NE(check_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }

  // As the setup program pushes them: /AskUnlisted first, /Sites= last.
  std::wstring Judge(const std::wstring& sites, const std::wstring& folders,
                     const std::wstring& ask) {
    StackItem* top = nullptr;
    Push(&top, L"below");
    Push(&top, ask);
    Push(&top, folders);
    Push(&top, sites);
    wchar_t variables[kStringSize * 25] = {};
    check_(nullptr, kStringSize, variables, &top, nullptr);
    std::wstring result = top->text;
    StackItem* next = top->next;
    GlobalFree(top);
    EXPECT_NE(next, nullptr);
    if (next != nullptr) {
      EXPECT_EQ(std::wstring(next->text), L"below") << "it took more than its three texts";
      GlobalFree(next);
    }
    return result;
  }

  HMODULE module_ = nullptr;
  PluginFunction check_ = nullptr;
};

TEST_F(SetupCheck, RefusalsNameTheOptionTheEntryAndTheFault) {
  const struct {
    const wchar_t* sites;
    const wchar_t* folders;
    const wchar_t* ask;
    const wchar_t* refusal;  // "" for values the plug-in can use
  } cases[] = {
      {L"", L"", L"", L""},
      {L"https://counter.bank.example, https://*.branch.example", L"C:\\Scans;D:\\Out", L"1", L""},
      {L"https:", L"", L"", L"/Sites=\"https:\" is refused: \"https:\": not an origin"},
      {L"https://a.example/app", L"", L"",
       L"/Sites=\"https://a.example/app\" is refused: \"https://a.example/app\": has a path"},
      {L"", L"Scans\\in", L"", L"/Folders=\"Scans\\in\" is refused: \"Scans\\in\": not a full path"},
      {L"", L"", L"yes", L"/AskUnlisted=\"yes\" is refused: give 1"},
      {L"a;b", L"C:\\ok;in", L"0",
       L"/Sites=\"a;b\" is refused: \"a;b\": origins are separated by commas, not ';'\r\n"
       L"/Folders=\"C:\\ok;in\" is refused: \"in\": not a full path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.sites) + L" | " + c.folders + L" | " + c.ask));
    const std::wstring refusal = Judge(c.sites, c.folders, c.ask);
    if (*c.refusal == L'\0')
      EXPECT_EQ(refusal, L"");
    else
      EXPECT_EQ(refusal.compare(0, wcslen(c.refusal), c.refusal), 0)
          << testing::PrintToString(refusal);
  }
}

}  // namespace
