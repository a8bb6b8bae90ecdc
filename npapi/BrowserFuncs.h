// The process-wide copy of the browser's function table. Every call into the
// browser goes through it.
#pragma once

#include "npapi/NpFunctions.h"

extern NPNetscapeFuncs BrowserFuncs;

// Copies the header and the functions from geturl through setexception; the
// later members stay zero.
void CopyBrowserFuncs(const NPNetscapeFuncs& browser);
