/*
 * Carries a page's requests to its plug-in instance, and the answers and page calls back. Open
 * builds the page, then the instance on it, and keeps the scriptable object. Run and RunSync both
 * go through Call, which turns Values into NPVariants, makes the script call and gathers the
 * events raised meanwhile. running_ decides where an event goes: into runEvents_ while Open or a
 * request runs, to sink_ otherwise. Open has to succeed first, since Call refuses without object_.
 */
#include "bridge/PageInstance.h"

namespace bridge {
namespace {

// An object argument: the page's object cannot cross the socket, so the
// plug-in gets an empty object of the host's, as it would get any object
// that is not a string (the methods read only texts).
NPClass emptyObjectClass = {NP_CLASS_STRUCT_VERSION_CTOR, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// NPString bytes come with a length and need not end in a zero, so the length bounds the copy. An
// object keeps nothing but its kind, and a void variant falls through to Undefined.
Value FromVariant(const NPVariant& v) {
  switch (v.type) {
    case NPVariantType_Null:
      return Value::Null();
    case NPVariantType_Bool:
      return Value::Boolean(v.value.boolValue);
    case NPVariantType_Int32:
      return Value::Int32(v.value.intValue);
    case NPVariantType_Double:
      return Value::Double(v.value.doubleValue);
    case NPVariantType_String:
      return Value::String(
          std::string(v.value.stringValue.UTF8Characters, v.value.stringValue.UTF8Length));
    case NPVariantType_Object:
      return Value::Object();
    default:
      return Value::Undefined();
  }
}

// The same mapping as FromVariant, for the arguments the host page recorded, so that events and
// results reach the client in the same kinds.
Value FromRecorded(const host::RecordedValue& recorded) {
  switch (recorded.type) {
    case NPVariantType_Null:
      return Value::Null();
    case NPVariantType_Bool:
      return Value::Boolean(recorded.boolValue);
    case NPVariantType_Int32:
      return Value::Int32(recorded.intValue);
    case NPVariantType_Double:
      return Value::Double(recorded.doubleValue);
    case NPVariantType_String:
      return Value::String(recorded.stringValue);
    case NPVariantType_Object:
      return Value::Object();
    default:
      return Value::Undefined();
  }
}

// The arguments of one call as NPVariants. Strings point into the request's
// texts; objects are made here and released when the call is over.
class Arguments {
 public:
  Arguments(host::Browser& browser, NPP npp, const std::vector<Value>& values)
      : browser_(browser) {
    for (const Value& value : values) variants_.push_back(Make(npp, value));
  }
  ~Arguments() {
    // Drops the reference held for the call; a plug-in that retained the object keeps it alive by
    // its own count.
    for (NPObject* object : objects_) browser_.ReleaseObject(object);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  const std::vector<NPVariant>& get() const { return variants_; }

  // v starts as undefined and stays so for Undefined, and also when the host could not create an
  // object. The argument then still takes its place in the list, so the ones after it do not
  // shift.
  NPVariant Make(NPP npp, const Value& value) {
    NPVariant v;
    VOID_TO_NPVARIANT(v);
    switch (value.kind) {
      case ValueKind::Null:
        NULL_TO_NPVARIANT(v);
        break;
      case ValueKind::Boolean:
        BOOLEAN_TO_NPVARIANT(value.boolean, v);
        break;
      case ValueKind::Int32:
        v = host::IntArg(value.int32);
        break;
      case ValueKind::Double:
        v = host::DoubleArg(value.number);
        break;
      case ValueKind::String:
        v = host::StringArg(value.text);
        break;
      case ValueKind::Object: {
        NPObject* object = browser_.CreateObject(npp, &emptyObjectClass);
        if (object != nullptr) {
          objects_.push_back(object);
          OBJECT_TO_NPVARIANT(object, v);
        }
        break;
      }
      case ValueKind::Undefined:
        break;
    }
    return v;
  }

 private:
  host::Browser& browser_;
  std::vector<NPVariant> variants_;
  std::vector<NPObject*> objects_;
};

// A text result (up to 20 MiB) is formatted from the plug-in's own bytes,
// not copied first. An assignment's value is the value assigned, as in a
// script.
bool TextResult(const Request& request, const NPVariant& value, std::string_view* text) {
  // A Set is answered with request.value, so the variant does not matter for it. On false, text is
  // left untouched.
  if (request.kind == RequestKind::Set || value.type != NPVariantType_String) return false;
  *text = std::string_view(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
  return true;
}

std::string FormatAnswer(const Request& request, const NPVariant& value) {
  std::string_view text;
  if (TextResult(request, value, &text)) return FormatTextResult(request.id, text);
  // Reached for a Set and for results that are not strings.
  return FormatResult(request.id, request.kind == RequestKind::Set ? request.value : FromVariant(value));
}

}  // namespace

// Built once, at the first call, and shared by reference afterwards; Open defines each of these
// names on the page.
const std::vector<std::string>& PageEventFunctions() {
  static const std::vector<std::string> names = {"CatchInitFinishedMessage", "CatchGetFaceImage",
                                                 "CatchButtonMessage",
                                                 "CatchLivingRecognizeResult"};
  return names;
}

PageInstance::PageInstance(PluginProcess& process, std::string origin, EventSink sink)
    : process_(process), origin_(std::move(origin)), sink_(std::move(sink)) {}

// The object goes first, while the instance it came from still exists, and page_ last, because the
// instance was built on a reference to it.
PageInstance::~PageInstance() {
  if (object_ != nullptr) {
    process_.browser().ReleaseObject(object_);
    object_ = nullptr;
  }
  instance_.reset();  // NPP_Destroy, then the window goes
  page_.reset();      // the page's functions and window object go
}

bool PageInstance::Open(int width, int height, std::vector<PageEvent>* events,
                        std::string* error) {
  // Its destructor runs on every way out of Open, the failed one included: the gathered events are
  // handed over and running_ ends, so later events go to sink_. The swap replaces whatever the
  // caller's vector held.
  struct Collect {
    PageInstance& self;
    std::vector<PageEvent>* events;
    ~Collect() {
      self.running_ = false;
      events->swap(self.runEvents_);
      self.runEvents_.clear();
    }
  } collect{*this, events};
  running_ = true;
  runEvents_.clear();
  page_ = std::make_unique<host::Page>(process_.browser());
  // The connection's origin is the page's: the plug-in's own site lock, paths
  // included, applies unchanged.
  page_->SetLocation(origin_ + "/");
  page_->SetCallListener([this](const std::string& function, const host::RecordedCall& call) {
    OnPageCall(function, call);
  });
  // Defined before the instance exists, as a page's script defines them
  // before the element that embeds the plug-in.
  for (const std::string& name : PageEventFunctions()) page_->DefineFunction(name);
  instance_ = std::make_unique<host::InstanceHost>(process_.module(), *page_);
  NPObject* object = nullptr;
  if (!instance_->Open(process_.MimeType(), width, height, &object, error)) {
    // A failed Open may still have handed over an object. object_ is not set yet, so the
    // destructor would not find it.
    if (object != nullptr) process_.browser().ReleaseObject(object);
    return false;
  }
  // Set on success alone: a null object_ is what makes Call refuse.
  object_ = object;
  // The first paint, at which the plug-in raises CatchInitFinishedMessage.
  UpdateWindow(instance_->Window());
  return true;
}

HWND PageInstance::Window() const { return instance_ != nullptr ? instance_->Window() : nullptr; }

// Converts the arguments first, then keeps the event for the running request or sends it at once.
// With neither a request nor a sink it is dropped.
void PageInstance::OnPageCall(const std::string& function, const host::RecordedCall& call) {
  PageEvent event;
  event.function = function;
  for (const host::RecordedValue& value : call.args) event.args.push_back(FromRecorded(value));
  if (running_) runEvents_.push_back(std::move(event));
  else if (sink_) sink_(event);
}

// Writes a refusal text for the request's kind whether or not the call succeeds, so it means
// something just when the return is false. The events are handed over in both cases: a call that
// failed still reports what it raised. Without an object it returns early and leaves events alone.
bool PageInstance::Call(const Request& request, NPVariant* result, std::vector<PageEvent>* events,
                        std::string* refusal) {
  if (object_ == nullptr) {
    *refusal = "the plug-in instance is not there";
    return false;
  }
  host::Browser& browser = process_.browser();
  NPP npp = instance_->npp();
  bool ok = false;
  running_ = true;
  runEvents_.clear();
  switch (request.kind) {
    case RequestKind::Call: {
      Arguments args(browser, npp, request.args);
      // Has to live until ScriptCall returns, as its destructor releases the objects it made for
      // the arguments.
      ok = browser.ScriptCall(npp, object_, request.member, args.get(), result);
      *refusal = "plugin." + Shortened(request.member) + "() failed: the plug-in has no such method or " +
                 "refused the call";
      break;
    }
    case RequestKind::CallDefault: {
      Arguments args(browser, npp, request.args);
      ok = browser.ScriptCallDefault(npp, object_, args.get(), result);
      *refusal = "calling the plug-in object failed";
      break;
    }
    case RequestKind::Get:
      ok = browser.ScriptGet(npp, object_, request.member, result);
      *refusal = "reading plugin." + Shortened(request.member) + " failed";
      break;
    case RequestKind::Set: {
      Arguments value(browser, npp, {request.value});
      ok = browser.ScriptSet(npp, object_, request.member, value.get()[0]);
      *refusal = "setting plugin." + Shortened(request.member) + " failed: the plug-in refused it";
      break;
    }
    // Hello, Drawn, Watch and Simulate are not calls on the plug-in object; ok stays false for
    // them.
    default:
      *refusal = "not a call";
      break;
  }
  running_ = false;
  events->swap(runEvents_);
  // The picture size is learned from these two methods. A failed call is kept from picture_, since
  // its result tells nothing about the camera.
  if (ok && request.kind == RequestKind::Call &&
      (request.member == "SetResolution" || request.member == "GetResolution"))
    picture_.Observe(request.member, request.args, FromVariant(*result));
  return ok;
}

// A refusal becomes an exception message under the request's id, so the page gets an answer either
// way, with the events beside it.
CallOutcome PageInstance::Run(const Request& request) {
  CallOutcome outcome;
  host::OwnedVariant result(process_.browser());
  std::string refusal;
  if (!Call(request, &result, &outcome.events, &refusal)) outcome.answer = FormatException(request.id, refusal);
  else outcome.answer = FormatAnswer(request, result.get());
  return outcome;
}

SyncAnswer PageInstance::RunSync(const Request& request, bool splitText) {
  std::vector<PageEvent> events;
  host::OwnedVariant result(process_.browser());
  std::string refusal;
  if (!Call(request, &result, &events, &refusal))
    return FormatSyncAnswer(events, FormatException(request.id, refusal));
  // text views the bytes inside result rather than copying them, so they have to stay alive until
  // the answer is built.
  std::string_view text;
  if (TextResult(request, result.get(), &text)) {
    // The plug-in's String is the answer's tail where the form allows: a
    // 20 MiB text costs no copy then.
    std::shared_ptr<const char> owner = process_.browser().TakeString(&result);
    // owner goes along because a split answer may merely point at the text; where the text is
    // copied into the message, it is not needed.
    return FormatSyncTextAnswer(events, request.id, text, splitText, std::move(owner));
  }
  return FormatSyncAnswer(events, FormatAnswer(request, result.get()));
}

}  // namespace bridge
