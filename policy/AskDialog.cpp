#include "policy/AskDialog.h"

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
};

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const DialogState*>(lParam);
      SetDlgItemTextW(dialog, kMessageText, state->message.c_str());
      EnableWindow(GetDlgItem(dialog, kAllowAlwaysButton), state->offerAlways);
      // Block is the default: Enter alone never lets a page in.
      SetFocus(GetDlgItem(dialog, kBlockButton));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAllowAlwaysButton:
        case kAllowOnceButton:
        case kBlockButton:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

DialogAnswer AskAboutOrigin(HWND owner, const std::string& origin, bool offerAlways) {
  DialogState state;
  state.offerAlways = offerAlways;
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
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner,
                                                 DialogProcedure,
                                                 reinterpret_cast<LPARAM>(&state));
  switch (result) {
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

}  // namespace policy
