// The page events. Every reference taken for an event is released in
// CallPageFunction, and the face image's text block in its raiser.
#include "plugin/PageEvents.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <new>

#include "npapi/BrowserFuncs.h"
#include "util/CStringAndFilePro.h"

namespace {

// window.window.<function>(args...) on the page of `instance`. False when the
// page's window object or its "window" property could not be had (nothing
// called); the page function's own outcome is not looked at. Nothing here
// touches `instance` once the page function has run: the page may have
// removed the plug-in meanwhile.
bool CallPageFunction(NPP instance, const char* function, const NPVariant* args,
                      uint32_t argCount) {
  NPObject* windowObject = nullptr;
  if (BrowserFuncs.getvalue(instance, NPNVWindowNPObject, &windowObject) != NPERR_NO_ERROR ||
      windowObject == nullptr)
    return false;
  NPVariant windowValue;
  VOID_TO_NPVARIANT(windowValue);
  const bool windowHad =
      BrowserFuncs.getproperty(instance, windowObject,
                               BrowserFuncs.getstringidentifier("window"), &windowValue) &&
      NPVARIANT_IS_OBJECT(windowValue);
  if (windowHad) {
    NPIdentifier name = BrowserFuncs.getstringidentifier(function);
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    if (name != nullptr)
      BrowserFuncs.invoke(instance, NPVARIANT_TO_OBJECT(windowValue), name, args, argCount,
                          &result);
    BrowserFuncs.releasevariantvalue(&result);
  }
  BrowserFuncs.releasevariantvalue(&windowValue);
  BrowserFuncs.releaseobject(windowObject);
  return windowHad;
}

}  // namespace

bool RaiseInitFinishedEvent(NPP instance) {
  return CallPageFunction(instance, "CatchInitFinishedMessage", nullptr, 0);
}

void RaiseFaceImageEvent(NPP instance, const wchar_t* path) {
  if (path == nullptr) return;
  // Every UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair four
  // for two units).
  const size_t units = std::wcslen(path);
  if (units > (0x7FFFFFFF - 1) / 3) return;
  const int capacity = static_cast<int>(units * 3 + 1);
  // The block stays the plug-in's: arguments remain the caller's in NPAPI.
  auto* block = static_cast<NPUTF8*>(BrowserFuncs.memalloc(static_cast<uint32_t>(capacity)));
  if (block == nullptr) return;
  bool converted = false;
  try {
    converted = CStringAndFilePro::ConvertWChar2Char(path, block, capacity, CP_UTF8) == 0;
  } catch (const std::bad_alloc&) {
    // No memory for the conversion: nothing is raised.
  }
  if (converted) {
    NPVariant argument;
    STRINGN_TO_NPVARIANT(block, static_cast<uint32_t>(std::strlen(block)), argument);
    CallPageFunction(instance, "CatchGetFaceImage", &argument, 1);
  }
  BrowserFuncs.memfree(block);
}

void RaiseButtonEvent(NPP instance, int32_t code) {
  NPVariant argument;
  INT32_TO_NPVARIANT(code, argument);
  CallPageFunction(instance, "CatchButtonMessage", &argument, 1);
}

void RaiseLivingResultEvent(NPP instance, int32_t outcome) {
  NPVariant argument;
  INT32_TO_NPVARIANT(outcome, argument);
  CallPageFunction(instance, "CatchLivingRecognizeResult", &argument, 1);
}
