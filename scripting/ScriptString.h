// Texts between the page and the commands: page strings are UTF-8, the
// commands' texts are wide.
#pragma once

#include <memory>
#include <string>

#include "npapi/NpRuntime.h"

// A wide text as a browser-owned UTF-8 String in result. false (result
// untouched) when the memory cannot be had.
bool MakeScriptString(const std::wstring& text, NPVariant* result);

// A page String as a new zero-terminated wide text; null when the memory
// cannot be had.
std::unique_ptr<wchar_t[]> WideTextOf(const NPString& string);
