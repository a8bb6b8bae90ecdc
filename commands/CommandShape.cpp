#include "commands/CommandShape.h"

#include <climits>

#include "commands/sdk/QelCameraInterface.h"
#include "log/LogText.h"
#include "util/CStringAndFilePro.h"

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

void LogPreparation(CommandState& state, const CommandTexts& texts, std::wstring preparation) {
  state.lastMessage = std::move(preparation);
  LogStep(state, texts.methodName, state.lastMessage);
}

bool ReadNumericArguments(CommandState& state, const CommandTexts& texts,
                          std::initializer_list<const wchar_t*> arguments, int* numbers) {
  for (const wchar_t* argument : arguments) {
    if (!ParseNumberArgument(argument, numbers++)) {
      state.lastMessage = FormatText(texts.failureFormat, -4);
      LogStep(state, texts.methodName, state.lastMessage);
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
    state.lastMessage = FormatText(texts.failureFormat, code);
    LogStep(state, texts.methodName, state.lastMessage);
    return code;
  }
  LogStep(state, texts.methodName, texts.successText);
  return 0;
}
