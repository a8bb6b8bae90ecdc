// One page statement of the console, as the parser reads it from a line:
//   plugin.Name(arguments)    a method call
//   plugin(arguments)         a call of the object itself
//   plugin.Name               a property read
//   plugin.Name = value       a property write
#pragma once

#include <string>
#include <vector>

#include "tools/console/ScriptValue.h"

namespace console {

enum class StatementKind { MethodCall, DefaultCall, PropertyRead, PropertyWrite };

struct Statement {
  StatementKind kind = StatementKind::MethodCall;
  std::string member;                  // method or property name; empty for DefaultCall
  std::vector<ScriptValue> arguments;  // the calls' arguments, in order
  ScriptValue value;                   // the value a PropertyWrite assigns
};

}  // namespace console
