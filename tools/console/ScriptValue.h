// A script value as the console handles it: an argument written on a line,
// a result that the plug-in gave back, or an argument of a page event. It
// owns its text, so it outlives the NPVariant it was read from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace console {

enum class ValueType { Undefined, Null, Boolean, Int32, Double, String, Object };

struct ScriptValue {
  ValueType type = ValueType::Undefined;
  bool boolean = false;
  int32_t int32 = 0;
  double number = 0;
  std::string text;  // the String's UTF-8 bytes, exactly as passed

  static ScriptValue Undefined() { return ScriptValue(); }
  static ScriptValue Null() { return Make(ValueType::Null); }
  static ScriptValue Boolean(bool value) {
    ScriptValue v = Make(ValueType::Boolean);
    v.boolean = value;
    return v;
  }
  static ScriptValue Int32(int32_t value) {
    ScriptValue v = Make(ValueType::Int32);
    v.int32 = value;
    return v;
  }
  static ScriptValue Double(double value) {
    ScriptValue v = Make(ValueType::Double);
    v.number = value;
    return v;
  }
  static ScriptValue String(std::string utf8) {
    ScriptValue v = Make(ValueType::String);
    v.text = std::move(utf8);
    return v;
  }
  static ScriptValue Object() { return Make(ValueType::Object); }

 private:
  static ScriptValue Make(ValueType type) {
    ScriptValue v;
    v.type = type;
    return v;
  }
};

}  // namespace console
