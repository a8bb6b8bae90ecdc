// What the page of one instance may reach: its origin, the site-lock policy
// read when the instance was made, and the standing of the origin under it.
// Every object made on the instance shares the one record, so that a page
// holding several (the element's and the start-up check's "pluginobj") is
// judged, asked and logged once.
#pragma once

#include <memory>
#include <string>

#include "npapi/NpTypes.h"
#include "policy/SiteLock.h"

struct SiteAccess {
  std::string reportedOrigin;  // as the browser gave it ("" for none), for the log
  std::string origin;          // normalised; "" when unlisted for want of one
  policy::SiteLockPolicy policy;
  policy::OriginStanding standing = policy::OriginStanding::kRefused;
  bool refusalLogged = false;
  // The question is on screen: the dialog's message loop may run page
  // events that call in again, and those wait for no second dialog.
  bool asking = false;
};

// The record of a live instance, set at NPP_New before any object is made
// on it and dropped at NPP_Destroy. An object made on an instance without
// one reaches nothing.
void SetSiteAccess(NPP instance, std::shared_ptr<SiteAccess> access);
void DropSiteAccess(NPP instance);
std::shared_ptr<SiteAccess> SiteAccessOf(NPP instance);
