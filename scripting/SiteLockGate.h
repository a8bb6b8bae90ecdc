// The site lock at the dispatch: an unlisted page reaches no device method,
// and no path of a page reaches the SDK unchecked.
#pragma once

#include <string>

#include "scripting/MethodTable.h"
#include "scripting/SiteAccess.h"

constexpr int kUnlistedOriginCode = -6;
constexpr int kRefusedPathCode = -7;

// Whether the page may call device methods; an unlisted origin's first call
// asks the user where the policy says so (owner: the plug-in window), and
// the first refusal of an instance writes its one log line.
bool AdmitPage(SiteAccess& access, HWND owner);

// Checks the path arguments of a call; on success the texts are replaced by
// the full paths that the SDK is to be given. On refusal writes one line
// with the method, the path and the rule.
// `texts` are the arguments' texts as converted from `args`.
bool AdmitPaths(const SiteAccess& access, const MethodEntry& method, const NPVariant* args,
                std::unique_ptr<wchar_t[]>* texts, uint32_t count);
