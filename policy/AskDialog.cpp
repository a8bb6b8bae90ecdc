#include "policy/AskDialog.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace policy {

const wchar_t kAskDialogTitle[] = L"npVistrel - 网页请求使用摄像头";

namespace {

constexpr int kMessageText = 100;

// An in-memory dialog template: a header, then items, each DWORD-aligned.
class DialogTemplate {
 public:
  DialogTemplate(const wchar_t* title, short width, short height) {
    DLGTEMPLATE header = {};
    header.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    header.cx = width;
    header.cy = height;
    Append(&header, sizeof header);
    Word(0);  // no menu
    Word(0);  // the standard class
    Text(title);
    Word(9);  // the font's point size and name
    Text(L"MS Shell Dlg");
  }

  void Item(WORD id, DWORD style, short x, short y, short cx, short cy, WORD classAtom,
            const wchar_t* text) {
    Align();
    DLGITEMTEMPLATE item = {};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    Append(&item, sizeof item);
    Word(0xFFFF);
    Word(classAtom);
    Text(text);
    Word(0);  // no creation data
    ++reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit;
  }

  const DLGTEMPLATE* Get() {
    Align();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void Append(const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), first, first + size);
  }
  void Word(WORD w) { Append(&w, sizeof w); }
  void Text(const wchar_t* text) {
    for (const wchar_t* c = text; *c != 0; ++c) Word(static_cast<WORD>(*c));
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }

  std::vector<uint8_t> bytes_;
};

struct DialogState {
  std::wstring message;
  bool offerAlways;
  std::string origin;
  bool answered = false;  // set when a button was pressed or the dialog went
  DialogAnswer answer = DialogAnswer::kDismissed;
  HWND dialog = nullptr;
};

// The questions open now, innermost last; all on the plug-in's one thread.
std::vector<DialogState*> openQuestions;

constexpr UINT_PTR kTimeLimitTimer = 1;

DialogAnswer AnswerOf(WORD button, bool offerAlways) {
  switch (button) {
    case kAllowAlwaysButton:
      return offerAlways ? DialogAnswer::kAllowAlways : DialogAnswer::kAllowOnce;
    case kAllowOnceButton:
      return DialogAnswer::kAllowOnce;
    case kBlockButton:
      return DialogAnswer::kBlock;
    default:
      return DialogAnswer::kDismissed;
  }
}

// Another page's question for the same origin is open: its answer, once
// given, handling the thread's messages (that dialog's among them) meanwhile.
DialogAnswer WaitForAnswer(const DialogState& open) {
  MSG message;
  while (!open.answered) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the loop below us
      return DialogAnswer::kDismissed;
    }
    if (open.dialog == nullptr || !IsDialogMessageW(open.dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return open.answer;
}

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state->dialog = dialog;
      SetTimer(dialog, kTimeLimitTimer, kAskDialogSeconds * 1000, nullptr);
      SetDlgItemTextW(dialog, kMessageText, state->message.c_str());
      EnableWindow(GetDlgItem(dialog, kAllowAlwaysButton), state->offerAlways);
      // Block is the default: Enter alone never lets a page in.
      SetFocus(GetDlgItem(dialog, kBlockButton));
      return FALSE;
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      switch (LOWORD(wParam)) {
        case kAllowAlwaysButton:
        case kAllowOnceButton:
        case kBlockButton:
        case IDCANCEL:
          // The answer counts now: pages waiting for it in a loop above the
          // dialog's own take it before the dialog's loop returns.
          if (state != nullptr && !state->answered) {
            state->answered = true;
            state->answer = AnswerOf(LOWORD(wParam), state->offerAlways);
          }
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_TIMER:
      if (wParam != kTimeLimitTimer) return FALSE;
      KillTimer(dialog, kTimeLimitTimer);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    case WM_DESTROY: {
      auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (state != nullptr) {
        state->answered = true;  // kDismissed, unless a button said otherwise
        state->dialog = nullptr;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool IsAskDialog(HWND window) {
  wchar_t title[64] = L"";
  InternalGetWindowText(window, title, 64);
  return std::wstring(title) == kAskDialogTitle;
}

DialogAnswer AskAboutOrigin(HWND owner, const std::string& origin, bool offerAlways) {
  for (const DialogState* open : openQuestions)
    if (open->origin == origin && !open->answered) return WaitForAnswer(*open);
  DialogState state;
  state.offerAlways = offerAlways;
  state.origin = origin;
  state.message = L"网页 ";
  for (char c : origin) state.message += static_cast<wchar_t>(static_cast<unsigned char>(c));
  state.message +=
      L" 请求使用本机的文档摄像头、读卡器和文件。\r\n"
      L"The page above asks to use this PC's document camera, card readers and files.\r\n\r\n"
      L"只允许您信任的网站。Allow only sites you trust.";

  DialogTemplate form(kAskDialogTitle, 260, 110);
  form.Item(kMessageText, SS_LEFT | SS_NOPREFIX, 8, 8, 244, 64, 0x0082, L"");
  form.Item(kAllowAlwaysButton, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 8, 84, 78, 16, 0x0080,
            L"总是允许(&A) Allow always");
  form.Item(kAllowOnceButton, BS_PUSHBUTTON | WS_TABSTOP, 91, 84, 78, 16, 0x0080,
            L"仅此次(&T) This time");
  form.Item(kBlockButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 174, 84, 78, 16, 0x0080,
            L"阻止(&B) Block");

  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  openQuestions.push_back(&state);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, DialogProcedure,
                          reinterpret_cast<LPARAM>(&state));
  openQuestions.erase(std::find(openQuestions.begin(), openQuestions.end(), &state));
  return state.answer;
}

}  // namespace policy
