/*
 * Keeps one shared access record per instance; objects hold their own reference, so dropping the
 * entry does not destroy a record still in use.
 */
#include "scripting/SiteAccess.h"

#include <map>

namespace {

std::map<NPP, std::shared_ptr<SiteAccess>>& Records() {
  static std::map<NPP, std::shared_ptr<SiteAccess>> records;
  return records;
}

}  // namespace

void SetSiteAccess(NPP instance, std::shared_ptr<SiteAccess> access) {
  if (instance != nullptr) Records()[instance] = std::move(access);
}

void DropSiteAccess(NPP instance) { Records().erase(instance); }

std::shared_ptr<SiteAccess> SiteAccessOf(NPP instance) {
  auto found = Records().find(instance);
  if (found != Records().end() && found->second) return found->second;
  // Not stored: each such call gets a separate record.
  return std::make_shared<SiteAccess>();  // refused, with no origin
}
