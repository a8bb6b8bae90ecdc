// The question put to the user when a page of an unlisted origin first
// calls a device method and the policy says to ask: a modal dialog of the
// plug-in window's own, usable from the keyboard (Tab, Enter, Esc and the
// underlined letters).
#pragma once

#include <windows.h>

#include <string>

namespace policy {

enum class DialogAnswer { kAllowAlways, kAllowOnce, kBlock, kDismissed };

// The window title, by which a test finds the dialog.
extern const wchar_t kAskDialogTitle[];
// The buttons' control ids.
enum : int { kAllowAlwaysButton = 101, kAllowOnceButton = 102, kBlockButton = 103 };

// origin: normalised (shown as it is). offerAlways false disables "Allow
// always" (a Group Policy forbids remembering an allowance).
DialogAnswer AskAboutOrigin(HWND owner, const std::string& origin, bool offerAlways);

}  // namespace policy
