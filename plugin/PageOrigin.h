// The page's origin as the site lock needs it, learned from the browser when
// an instance is made, and the instance's site access decided from it.
#pragma once

#include <memory>
#include <string>

#include "npapi/NpTypes.h"
#include "scripting/SiteAccess.h"

// NPN_GetValue(NPNVdocumentOrigin) first; where the browser refuses it or
// gives an opaque origin, the page's window.location read through the
// browser's own objects (never by evaluating script, which a page could
// replace). "" when neither answers.
std::string ReportedPageOrigin(NPP instance);

// The policy read now, the origin judged under it.
std::shared_ptr<SiteAccess> DecideSiteAccess(NPP instance);
