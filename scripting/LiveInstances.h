// Which plug-in instances the browser still has. An object may outlive its
// instance (a page keeps it after the element is removed); it must then
// never hand that NPP back to the browser, which has freed it. A browser may
// also give a later instance the same NPP address, so each creation gets a
// number of its own and an object remembers the number it was made under.
#pragma once

#include <cstdint>

#include "npapi/NpTypes.h"

// At NPP_New: the instance lives from now on, under a new number.
void MarkInstanceLive(NPP instance);
// At NPP_Destroy.
void MarkInstanceGone(NPP instance);
// The number the instance lives under now; 0 when it does not live.
uint32_t InstanceNumberOf(NPP instance);
// Whether the instance made under `number` still lives.
bool IsInstanceLive(NPP instance, uint32_t number);
