// The two NPClass tables through which the browser reaches the plug-in's
// objects.
#pragma once

#include "npapi/NpRuntime.h"

extern NPClass scriptablePluginClass;
extern NPClass constructablePluginClass;
