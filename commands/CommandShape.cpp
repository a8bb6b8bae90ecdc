#include "commands/CommandShape.h"

#include <climits>

#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"
#include "util/CStringAndFilePro.h"

namespace {

// lastMessage keeps memory of up to this many units for the next text.
constexpr size_t kMessageUnitsKept = 2u << 20;

}  // namespace

bool ParseNumberArgument(const wchar_t* text, int* value) {
  if (text == nullptr || !CStringAndFilePro::IsNumber(text)) return false;
  long long number = 0;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    number = number * 10 + (*c - L'0');
    if (number > INT_MAX) {
      number = INT_MAX;
      break;
    }
  }
  *value = static_cast<int>(number);
  return true;
}

void LogStep(CommandState& state, const wchar_t* methodName, const std::wstring& message) {
  state.WriteLogLine(GetShortMethodName(methodName), message);
}

void KeepAndLog(CommandState& state, const wchar_t* methodName, std::wstring message) {
  // A short text goes into the memory of the last one, so that it is there
  // for the next preparation text (one with a large page text in it would
  // otherwise fill fresh memory, at several times the cost of the copy).
  const size_t capacity = state.lastMessage.capacity();
  if (message.size() <= capacity && capacity <= kMessageUnitsKept) {
    state.lastMessage.assign(message);
  } else {
    state.lastMessage = std::move(message);
  }
  LogStep(state, methodName, state.lastMessage);
}

void LogPreparation(CommandState& state, const CommandTexts& texts, std::wstring preparation) {
  KeepAndLog(state, texts.methodName, std::move(preparation));
}

bool ReadNumericArguments(CommandState& state, const CommandTexts& texts,
                          std::initializer_list<const wchar_t*> arguments, int* numbers) {
  for (const wchar_t* argument : arguments) {
    if (!ParseNumberArgument(argument, numbers++)) {
      KeepAndLog(state, texts.methodName, FormatText(texts.failureFormat, -4));
      return false;
    }
  }
  return true;
}

int LastSdkErrorCode() {
  wchar_t text[kQelErrorTextCapacity] = {};
  int code = 0;
  Qel_GetLastError(text, &code);
  return code;
}

int FinishCommand(CommandState& state, const CommandTexts& texts, int sdkResult) {
  if (sdkResult == 0) {
    const int code = LastSdkErrorCode();
    KeepAndLog(state, texts.methodName, FormatText(texts.failureFormat, code));
    return code;
  }
  LogStep(state, texts.methodName, texts.successText);
  return 0;
}

int RunShapedCommand(CommandState& state, const ShapedCommand& command, CommandArguments args) {
  const wchar_t* texts[4] = {};
  for (unsigned i = 0; i < command.argumentCount && i < 4; ++i) texts[i] = args[i];
  // Unused trailing arguments are ignored by the formatter. The text is
  // made in lastMessage's memory: it may hold a large page text.
  FormatTextInto(&state.lastMessage, command.preparationFormat, texts[0], texts[1], texts[2],
                 texts[3]);
  LogStep(state, command.texts.methodName, state.lastMessage);
  int numbers[4] = {};
  for (unsigned i = 0; i < command.argumentCount && i < 4; ++i) {
    if ((command.numericMask & (1u << i)) == 0) continue;
    if (!ReadNumericArguments(state, command.texts, {texts[i]}, &numbers[i])) return -4;
  }
  return FinishCommand(state, command.texts, command.callSdk(numbers, texts));
}
