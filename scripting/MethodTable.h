// The page's device methods: one row each, read by HasMethod and Invoke.
#pragma once

#include <cstdint>
#include <string>

#include "commands/CommandState.h"
#include "commands/CommandText.h"
#include "scripting/MethodIdentifiers.h"

// What the page receives from a method.
enum class ResultKind {
  kCode,       // Int32 of the command's int
  kText,       // a String of the command's wide text
  kVoid,       // Void, set explicitly
  kUntouched,  // left as the browser initialised it
};

// What a wrong argument count does.
enum class CountRule {
  kRefuseLogged,    // -4, with a line for "Invoke" carrying the row's message
  kRefuseSilently,  // -4, nothing logged
  kLogAndRun,       // the line for "Invoke", then the method runs all the same
};

using CodeCommand = int (*)(CommandState&, CommandArguments);
using TextCommand = CommandText (*)(CommandState&, CommandArguments);

struct MethodEntry {
  MethodId id;
  uint32_t argumentCount;
  uint32_t pathArguments;  // bit i: argument i is a path (checked by the site lock)
  CountRule countRule;
  const wchar_t* countMessage;
  ResultKind result;
  CodeCommand code;  // kCode, kVoid and kUntouched rows (its int unused but for kCode)
  TextCommand text;  // kText rows
};

constexpr size_t kDeviceMethodCount = 28;
extern const MethodEntry DeviceMethods[kDeviceMethodCount];

// The row of a method name; null for any other name ("foo" included).
const MethodEntry* FindDeviceMethod(NPIdentifier name);
