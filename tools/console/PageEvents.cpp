#include "tools/console/PageEvents.h"

#include <algorithm>

#include "tools/console/ValueText.h"

namespace console {
namespace {

ScriptValue FromRecorded(const host::RecordedValue& recorded) {
  switch (recorded.type) {
    case NPVariantType_Null:
      return ScriptValue::Null();
    case NPVariantType_Bool:
      return ScriptValue::Boolean(recorded.boolValue);
    case NPVariantType_Int32:
      return ScriptValue::Int32(recorded.intValue);
    case NPVariantType_Double:
      return ScriptValue::Double(recorded.doubleValue);
    case NPVariantType_String:
      return ScriptValue::String(recorded.stringValue);
    case NPVariantType_Object:
      return ScriptValue::Object();
    default:
      return ScriptValue::Undefined();
  }
}

}  // namespace

const std::vector<std::string>& PageEventNames() {
  static const std::vector<std::string> names = {"CatchInitFinishedMessage", "CatchGetFaceImage",
                                                 "CatchButtonMessage",
                                                 "CatchLivingRecognizeResult"};
  return names;
}

std::string FormatEventCall(const std::string& function, const std::vector<ScriptValue>& args) {
  std::string text = function + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += FormatValue(args[i]);
  }
  return text + ")";
}

void PageEvents::DefineOn(host::Page& page) {
  for (const std::string& name : PageEventNames()) page.DefineFunction(name);
}

std::vector<std::string> PageEvents::TakeNew(const host::Page& page) {
  struct Arrival {
    size_t order;
    std::string text;
  };
  std::vector<Arrival> arrivals;
  for (const std::string& name : PageEventNames()) {
    const std::vector<host::RecordedCall>& calls = page.CallsOf(name);
    size_t& reported = reported_[name];
    for (size_t i = reported; i < calls.size(); ++i) {
      std::vector<ScriptValue> args;
      for (const host::RecordedValue& value : calls[i].args) args.push_back(FromRecorded(value));
      arrivals.push_back(Arrival{calls[i].order, FormatEventCall(name, args)});
    }
    reported = calls.size();
  }
  std::sort(arrivals.begin(), arrivals.end(),
            [](const Arrival& a, const Arrival& b) { return a.order < b.order; });
  std::vector<std::string> texts;
  for (Arrival& arrival : arrivals) texts.push_back(std::move(arrival.text));
  return texts;
}

}  // namespace console
