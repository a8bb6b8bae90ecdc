// One connected page's plug-in instance, as one <object> element would have
// it: a page of the browser host that defines the four event functions, an
// instance with its own window, and its scriptable object. Lives on the
// window thread, as everything NPAPI does.
//
// Every reference and block the bridge takes from the plug-in is owned
// here: the scriptable object's reference (released by the destructor, before
// NPP_Destroy), each call's argument values (the request's own texts, and an
// empty object of the host's for an argument that was an object, released
// after the call) and each result (copied into a Value, then released).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/CameraPicture.h"
#include "bridge/PluginProcess.h"
#include "bridge/Protocol.h"
#include "host/InstanceHost.h"
#include "host/Page.h"

namespace bridge {

// What a request gave: the events raised while it ran, in order, then its
// answer (a result or an exception message of the protocol).
struct CallOutcome {
  std::vector<PageEvent> events;
  std::string answer;
};

class PageInstance {
 public:
  // Receives the events raised outside of any request (device buttons, face
  // images, liveness results, the first paint), on the window thread.
  using EventSink = std::function<void(const PageEvent& event)>;

  PageInstance(PluginProcess& process, std::string origin, EventSink sink);
  ~PageInstance();  // the object's reference, NPP_Destroy, the window, the page
  PageInstance(const PageInstance&) = delete;
  PageInstance& operator=(const PageInstance&) = delete;

  // NPP_New, NPP_SetWindow with a width by height window, the object, the
  // first paint. `events` receives what the plug-in raised meanwhile.
  bool Open(int width, int height, std::vector<PageEvent>* events, std::string* error);
  CallOutcome Run(const Request& request);
  // The same, answered as a synchronous call is: its events and answer in
  // one text, a text result copied once into it, or sent as it lies after
  // the JSON where `splitText` allows.
  SyncAnswer RunSync(const Request& request, bool splitText);

  HWND Window() const;
  // The most the live video needs: the camera's picture, as the page's calls
  // told it (0 by 0 while unknown).
  PictureSize FrameMost() const { return picture_.Most(); }
  const std::string& Origin() const { return origin_; }

 private:
  // The request made of the plug-in; false with the exception's message.
  bool Call(const Request& request, NPVariant* result, std::vector<PageEvent>* events,
            std::string* refusal);
  void OnPageCall(const std::string& function, const host::RecordedCall& call);

  PluginProcess& process_;
  std::string origin_;
  EventSink sink_;
  std::unique_ptr<host::Page> page_;
  std::unique_ptr<host::InstanceHost> instance_;
  NPObject* object_ = nullptr;   // the reference NPP_GetValue handed over
  bool running_ = false;         // a request runs: its events are its own
  std::vector<PageEvent> runEvents_;
  CameraPicture picture_;
};

// The four page functions through which the plug-in raises its events.
const std::vector<std::string>& PageEventFunctions();

}  // namespace bridge
