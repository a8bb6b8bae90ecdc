#include "plugin/PageOrigin.h"

#include "npapi/BrowserFuncs.h"
#include "policy/Origin.h"

namespace {

// A String property of an object; "" when absent or of another type.
std::string StringProperty(NPP instance, NPObject* object, const char* name) {
  NPVariant value;
  VOID_TO_NPVARIANT(value);
  std::string text;
  if (BrowserFuncs.getproperty(instance, object, BrowserFuncs.getstringidentifier(name), &value) &&
      NPVARIANT_IS_STRING(value)) {
    const NPString& s = NPVARIANT_TO_STRING(value);
    if (s.UTF8Characters != nullptr) text.assign(s.UTF8Characters, s.UTF8Length);
  }
  BrowserFuncs.releasevariantvalue(&value);
  return text;
}

std::string DocumentOrigin(NPP instance) {
  char* origin = nullptr;
  if (BrowserFuncs.getvalue(instance, NPNVdocumentOrigin, &origin) != NPERR_NO_ERROR ||
      origin == nullptr)
    return std::string();
  std::string text = origin;
  BrowserFuncs.memfree(origin);
  return text;
}

// "protocol//host" of window.location, or its href; "" when there is none.
std::string LocationAddress(NPP instance) {
  NPObject* window = nullptr;
  if (BrowserFuncs.getvalue(instance, NPNVWindowNPObject, &window) != NPERR_NO_ERROR ||
      window == nullptr)
    return std::string();
  std::string address;
  NPVariant location;
  VOID_TO_NPVARIANT(location);
  if (BrowserFuncs.getproperty(instance, window, BrowserFuncs.getstringidentifier("location"),
                               &location) &&
      NPVARIANT_IS_OBJECT(location)) {
    NPObject* object = NPVARIANT_TO_OBJECT(location);
    const std::string protocol = StringProperty(instance, object, "protocol");
    const std::string host = StringProperty(instance, object, "host");
    if (protocol == "file:") address = "file://";
    else if (!protocol.empty() && !host.empty()) address = protocol + "//" + host;
    else address = StringProperty(instance, object, "href");
  }
  BrowserFuncs.releasevariantvalue(&location);
  BrowserFuncs.releaseobject(window);
  return address;
}

}  // namespace

std::string ReportedPageOrigin(NPP instance) {
  const std::string origin = DocumentOrigin(instance);
  if (!policy::NormaliseOrigin(origin).empty()) return origin;
  // Refused, or "null" (some browsers say so of a file page): the location
  // tells more, and a page of no origin stays without one.
  const std::string address = LocationAddress(instance);
  return address.empty() ? origin : address;
}

std::shared_ptr<SiteAccess> DecideSiteAccess(NPP instance) {
  auto access = std::make_shared<SiteAccess>();
  access->reportedOrigin = ReportedPageOrigin(instance);
  access->origin = policy::OriginOfAddress(access->reportedOrigin);
  access->policy = policy::ReadSiteLockPolicy();
  access->standing = policy::JudgeOrigin(access->policy, access->origin);
  return access;
}
