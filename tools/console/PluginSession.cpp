#include "tools/console/PluginSession.h"

namespace console {
namespace {

NPVariant ToArgument(const ScriptValue& value) {
  NPVariant v;
  switch (value.type) {
    case ValueType::Null:
      NULL_TO_NPVARIANT(v);
      break;
    case ValueType::Boolean:
      BOOLEAN_TO_NPVARIANT(value.boolean, v);
      break;
    case ValueType::Int32:
      v = host::IntArg(value.int32);
      break;
    case ValueType::Double:
      v = host::DoubleArg(value.number);
      break;
    case ValueType::String:
      v = host::StringArg(value.text);  // points into value.text
      break;
    default:
      VOID_TO_NPVARIANT(v);
      break;
  }
  return v;
}

ScriptValue FromResult(const host::OwnedVariant& result) {
  const NPVariant& v = result.get();
  switch (v.type) {
    case NPVariantType_Null:
      return ScriptValue::Null();
    case NPVariantType_Bool:
      return ScriptValue::Boolean(v.value.boolValue);
    case NPVariantType_Int32:
      return ScriptValue::Int32(v.value.intValue);
    case NPVariantType_Double:
      return ScriptValue::Double(v.value.doubleValue);
    case NPVariantType_String:
      return ScriptValue::String(result.AsString());
    case NPVariantType_Object:
      return ScriptValue::Object();
    default:
      return ScriptValue::Undefined();
  }
}

}  // namespace

PluginSession::~PluginSession() { Close(); }

bool PluginSession::Open(const std::wstring& pluginPath, int width, int height,
                         std::string* error, const std::string& pageAddress) {
  if (!module_.Start(pluginPath, browser_, error)) return false;
  initialized_ = true;
  page_ = std::make_unique<host::Page>(browser_);
  page_->SetLocation(pageAddress);
  // Defined before the instance exists, as a page's script defines them
  // before the element that embeds the plug-in.
  events_.DefineOn(*page_);
  instance_ = std::make_unique<host::InstanceHost>(module_, *page_);
  NPObject* object = nullptr;
  if (!instance_->Open(module_.PrimaryMimeType(), width, height, &object, error)) {
    if (object != nullptr) browser_.ReleaseObject(object);
    return false;
  }
  object_ = object;
  // The first paint, after which the plug-in reports that it is ready.
  UpdateWindow(instance_->Window());
  PumpMessages();
  return true;
}

StatementOutcome PluginSession::Run(const Statement& statement) {
  StatementOutcome outcome;
  if (object_ == nullptr) {
    outcome.error = "the plug-in is not loaded";
    return outcome;
  }
  std::vector<NPVariant> args;
  for (const ScriptValue& argument : statement.arguments) args.push_back(ToArgument(argument));
  host::OwnedVariant result(browser_);
  switch (statement.kind) {
    case StatementKind::MethodCall:
      outcome.ok = browser_.ScriptCall(instance_->npp(), object_, statement.member, args, &result);
      outcome.error = browser_.ScriptHasMethod(object_, statement.member)
                          ? "the call failed"
                          : "plugin." + statement.member +
                                " is not a method of the plug-in (method names are case-sensitive: "
                                "InitDevice, not initdevice)";
      break;
    case StatementKind::DefaultCall:
      outcome.ok = browser_.ScriptCallDefault(instance_->npp(), object_, args, &result);
      outcome.error = "the call failed";
      break;
    case StatementKind::PropertyRead:
      outcome.ok = browser_.ScriptGet(instance_->npp(), object_, statement.member, &result);
      outcome.error = "reading the property failed";
      break;
    case StatementKind::PropertyWrite:
      outcome.ok = browser_.ScriptSet(instance_->npp(), object_, statement.member,
                                      ToArgument(statement.value));
      outcome.error = "setting the property failed";
      break;
  }
  if (outcome.ok) {
    outcome.error.clear();
    // An assignment's value is the value assigned, as in a script.
    outcome.value =
        statement.kind == StatementKind::PropertyWrite ? statement.value : FromResult(result);
  }
  return outcome;
}

void PluginSession::PumpMessages() { host::InstanceHost::PumpMessages(); }

std::vector<std::string> PluginSession::TakeNewEvents() {
  if (page_ == nullptr) return {};
  return events_.TakeNew(*page_);
}

HWND PluginSession::PluginWindow() const {
  return instance_ != nullptr ? instance_->Window() : nullptr;
}

std::string PluginSession::Close() {
  if (object_ != nullptr) {
    browser_.ReleaseObject(object_);
    object_ = nullptr;
  }
  instance_.reset();  // NPP_Destroy, then the window goes
  page_.reset();      // the page's functions and window object go
  if (initialized_) {
    module_.Shutdown();
    initialized_ = false;
  }
  return browser_.Problems();
}

}  // namespace console
