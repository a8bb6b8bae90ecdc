// What the device commands share on the page's scriptable object: the
// operation log, the video window, the last preparation or failure text and
// the plug-in's version text.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "commands/ZeroedBytes.h"
#include "log/Scribe.h"

struct CommandState {
  // Created by the first successful InitDevice and kept from then on, also
  // while stopped; it goes with the object.
  std::unique_ptr<CScribe> operationLog;
  HWND windowHandle = nullptr;
  std::wstring lastMessage;
  std::wstring versionText;
  // Where a large text result is made: the script engine's memory, so that
  // the page's String is the block the SDK wrote. Null: the system's pages.
  const BlockMemory* resultMemory = nullptr;

  // Hands one line, the method name, the full-width colon and the message,
  // to the log writer; dropped while there is none. The texts are taken by
  // reference: a message may hold a page text of some megabytes.
  void WriteLogLine(const std::wstring& methodName, const std::wstring& message);

 private:
  std::wstring line_;  // the last line's memory, used again
};

// A command's argument texts in page order; a null entry is an argument that
// the page passed as anything but a string.
using CommandArguments = const wchar_t* const*;
