// The setup program's plug-in call npVistrelSetupCheck::SiteLockValues:
// pops the /AskUnlisted, /Folders= and /Sites= texts (the last pushed
// first) and pushes "" when they are usable, else the refusal. NSIS hands
// its stack to plug-ins as this list of blocks from GlobalAlloc.
#include <windows.h>

#include <string>

#include "installer/check/SiteLockValues.h"

struct NsisStackItem {
  NsisStackItem* next;
  wchar_t text[1];
};

namespace {

std::wstring Pop(NsisStackItem** top) {
  NsisStackItem* item = *top;
  if (item == nullptr) return std::wstring();
  std::wstring text = item->text;
  *top = item->next;
  GlobalFree(item);
  return text;
}

void Push(NsisStackItem** top, const std::wstring& text, int stringSize) {
  auto* item = static_cast<NsisStackItem*>(
      GlobalAlloc(GPTR, sizeof(NsisStackItem) + static_cast<size_t>(stringSize) * sizeof(wchar_t)));
  if (item == nullptr) return;
  lstrcpynW(item->text, text.c_str(), stringSize);
  item->next = *top;
  *top = item;
}

}  // namespace

extern "C" void __cdecl SiteLockValues(HWND, int stringSize, wchar_t*,
                                                             NsisStackItem** top, void*) {
  const std::wstring sites = Pop(top);
  const std::wstring folders = Pop(top);
  const std::wstring askUnlisted = Pop(top);
  Push(top,
       setup_check::SiteLockValuesProblem({L"/Sites=", sites}, {L"/Folders=", folders},
                                          {L"/AskUnlisted=", askUnlisted}),
       stringSize);
}
