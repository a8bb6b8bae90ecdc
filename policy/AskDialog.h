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
// Whether `window` is such a dialog. Reads the title without a message to
// the window's thread (which may be busy or hung).
bool IsAskDialog(HWND window);
// The buttons' control ids.
enum : int { kAllowAlwaysButton = 101, kAllowOnceButton = 102, kBlockButton = 103 };

// A question no one answers ends by itself after this long, as "not this
// time" (kDismissed), so that a page left open does not keep it up.
constexpr unsigned kAskDialogSeconds = 60;

// origin: normalised (shown as it is). offerAlways false disables "Allow
// always" (a Group Policy forbids remembering an allowance). While the
// question for an origin is open, another page of the same origin that
// asks (from a message loop run meanwhile) gets no second dialog: it
// waits, handling the thread's messages, and takes the same answer. A
// dialog closed without a button (its owner went, Esc, the time ran out)
// answers kDismissed.
DialogAnswer AskAboutOrigin(HWND owner, const std::string& origin, bool offerAlways);

}  // namespace policy
