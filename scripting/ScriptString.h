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
// A command's text as the same String: a UTF-8 block made in
// ScriptEngineMemory() becomes the String itself, any other text is copied.
bool MakeScriptString(CommandText text, NPVariant* result);

// The script engine's memory, for a command's large text results.
const BlockMemory* ScriptEngineMemory();

// What StoreWideText knows of the buffer that it left in a text: where it
// is and how many units it holds. A text that holds another buffer since
// (put there by other code) is never written into.
struct StoredTextBuffer {
  const wchar_t* address = nullptr;
  size_t units = 0;
};

// A page String as a zero-terminated wide text in *text. The buffer there is
// written over when it is the one *stored describes and it fits; otherwise
// a buffer is taken anew. false when the memory cannot be had.
bool StoreWideText(const NPString& string, std::unique_ptr<wchar_t[]>* text,
                   StoredTextBuffer* stored);
