// The steps that the device commands share: preparation line, numeric
// arguments, SDK call, failure code and success line.
#pragma once

#include <initializer_list>
#include <string>

#include "commands/CommandState.h"

// The texts of one command. methodName is qualified
// ("ScriptablePluginObject::StartDevice"); failureFormat takes one %d.
struct CommandTexts {
  const wchar_t* methodName;
  const wchar_t* failureFormat;
  const wchar_t* successText;
};

// Decimal digits only, as IsNumber decides (an empty text is 0); a value
// beyond the int range is 2147483647. false for a null or non-digit text.
bool ParseNumberArgument(const wchar_t* text, int* value);

// Keeps a step's text in lastMessage and logs it under the command's short
// name.
void KeepAndLog(CommandState& state, const wchar_t* methodName, std::wstring message);

// Keeps the preparation text in lastMessage and logs it.
void LogPreparation(CommandState& state, const CommandTexts& texts, std::wstring preparation);

// Converts the numeric arguments in order into numbers. At the first that is
// not all digits, logs the failure text with -4 and returns false.
bool ReadNumericArguments(CommandState& state, const CommandTexts& texts,
                          std::initializer_list<const wchar_t*> arguments, int* numbers);

// After an SDK call: 0 is a failure, whose code (from Qel_GetLastError) is
// logged with the failure text and returned; success logs the success text
// and returns 0.
int FinishCommand(CommandState& state, const CommandTexts& texts, int sdkResult);

// Asks the SDK for the code of its last failure.
int LastSdkErrorCode();

// Logs a text under the command's short name.
void LogStep(CommandState& state, const wchar_t* methodName, const std::wstring& message);

// A command that is nothing but the shape: its texts, which of its arguments
// are numbers, and its SDK call. The preparation format takes every argument
// text in page order.
struct ShapedCommand {
  CommandTexts texts;
  const wchar_t* preparationFormat;
  unsigned argumentCount;  // at most 4
  unsigned numericMask;    // bit i: argument i is a number
  // The SDK call with the converted numbers (0 where not numeric) and the
  // argument texts, in page order.
  int (*callSdk)(const int* numbers, CommandArguments texts);
};

int RunShapedCommand(CommandState& state, const ShapedCommand& command, CommandArguments args);
