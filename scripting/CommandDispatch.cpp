// The dispatch of script calls to the device commands: the only place where
// script values become texts and command results become script values.
#include <algorithm>
#include <vector>

#include "log/LogText.h"
#include "scripting/MethodIdentifiers.h"
#include "scripting/MethodTable.h"
#include "scripting/ScriptString.h"
#include "scripting/ScriptablePluginObject.h"
#include "scripting/SiteLockGate.h"

namespace {

// The name handed to GetShortMethodName for the log line that Invoke writes when a call has the
// wrong number of arguments.
const wchar_t kInvokeName[] = L"ScriptablePluginObject::Invoke";

// A call the site lock refused: the code where the method gives a number,
// the empty text where it gives a text, nothing else where it gives none.
bool AnswerRefusal(const MethodEntry& method, int code, NPVariant* result) {
  switch (method.result) {
    case ResultKind::kCode:
      INT32_TO_NPVARIANT(code, *result);
      return true;
    case ResultKind::kText:
      return MakeScriptString(std::wstring(), result);
    case ResultKind::kVoid:
      VOID_TO_NPVARIANT(*result);
      return true;
    case ResultKind::kUntouched:
      return true;
  }
  // Reached only by a value outside the enum; result is then left as it came.
  return true;
}

}  // namespace

// Turns the string arguments into wide texts, slot by slot, before Invoke looks at the method. The
// two vectors only grow: after a call with three arguments, a call with one rewrites slot 0 and
// leaves slots 1 and 2 as they were. Code that reads them must therefore stop at the current
// argCount.
bool ScriptablePluginObject::PrepareArgumentTexts(const NPVariant* args, uint32_t argCount) {
  if (argCount > 0 && args == nullptr) return false;
  if (argumentTexts.size() < argCount) argumentTexts.resize(argCount);
  if (argumentBuffers_.size() < argCount) argumentBuffers_.resize(argCount);
  for (uint32_t i = 0; i < argCount; ++i) {
    if (NPVARIANT_IS_STRING(args[i])) {
      if (!StoreWideText(NPVARIANT_TO_STRING(args[i]), &argumentTexts[i], &argumentBuffers_[i]))
        return false;
    } else {
      // An argument that is not a string becomes a null text, so a page passing the number 5
      // instead of "5" gives the command a null pointer. Clearing the slot also keeps an earlier
      // call's text from showing through.
      argumentTexts[i].reset();
      argumentBuffers_[i] = StoredTextBuffer();
    }
  }
  return true;
}

// Returns false only when the call itself fails: arguments that cannot be converted, an unknown
// name, or a result text that cannot be made. Refusals and wrong counts return true, with their
// answer in result where the method gives one.
bool ScriptablePluginObject::Invoke(NPIdentifier name, const NPVariant* args, uint32_t argCount,
                                    NPVariant* result) {
  if (!PrepareArgumentTexts(args, argCount)) return false;
  const MethodEntry* method = FindDeviceMethod(name);
  // "foo" takes any arguments, does nothing and leaves the result untouched.
  if (method == nullptr) return name != nullptr && name == MethodIdentifiers[kFoo];
  if (!AdmitPage(*siteAccess, windowHandle))
    return AnswerRefusal(*method, kUnlistedOriginCode, result);

  // GetVersion called with one argument logs its message and gives the number -4, although it
  // otherwise gives a text.
  if (argCount != method->argumentCount) {
    if (method->countRule != CountRule::kRefuseSilently) {
      // Must stay inside this condition: the row that refuses silently has a null message, and a
      // wstring cannot be built from null.
      const std::wstring message = method->countMessage;
      WriteLogLine(GetShortMethodName(kInvokeName), message);
    }
    if (method->countRule != CountRule::kLogAndRun) {
      INT32_TO_NPVARIANT(-4, *result);
      return true;
    }
  }

  // Comes after the count check, so that each bit of the mask stands for an argument the page
  // really passed.
  if (method->pathArguments != 0 &&
      !AdmitPaths(*siteAccess, *method, args, argumentTexts.data(),
                  static_cast<uint32_t>(std::min<size_t>(argCount, argumentTexts.size()))))
    return AnswerRefusal(*method, kRefusedPathCode, result);

  // Sized by the method's own count, not the page's, so a command can read each argument it
  // expects. The pointers are borrowed from argumentTexts and hold only until those slots are
  // filled again.
  std::vector<const wchar_t*> texts(method->argumentCount, nullptr);
  for (uint32_t i = 0; i < method->argumentCount && i < argumentTexts.size(); ++i)
    texts[i] = argumentTexts[i].get();

  switch (method->result) {
    case ResultKind::kCode:
      if (method->code != nullptr) INT32_TO_NPVARIANT(method->code(*this, texts.data()), *result);
      return true;
    case ResultKind::kText:
      if (method->text == nullptr) return true;
      return MakeScriptString(method->text(*this, texts.data()), result);
    case ResultKind::kVoid:
      // The command's number is dropped; the page receives undefined.
      if (method->code != nullptr) method->code(*this, texts.data());
      VOID_TO_NPVARIANT(*result);
      return true;
    case ResultKind::kUntouched:
      if (method->code != nullptr) method->code(*this, texts.data());
      return true;
  }
  return true;
}
