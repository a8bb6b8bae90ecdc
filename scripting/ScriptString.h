// Texts between the page and the commands: page strings are UTF-8, the
// commands' texts are wide (or, for large texts, UTF-8 already).
#pragma once

#include <memory>
#include <string>

#include "commands/CommandText.h"
#include "npapi/NpRuntime.h"

// A wide text as a browser-owned UTF-8 String in result. false (result
// untouched) when the memory cannot be had.
bool MakeScriptString(const std::wstring& text, NPVariant* result);
// A command's text as the same String.
bool MakeScriptString(const CommandText& text, NPVariant* result);

// A page String as a zero-terminated wide text in *text, a buffer of
// *capacity units, which is taken anew unless the one there fits. false when
// the memory cannot be had.
bool StoreWideText(const NPString& string, std::unique_ptr<wchar_t[]>* text, size_t* capacity);
