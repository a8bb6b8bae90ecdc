/*
 * Holds the browser's table; the copy covers 164 bytes, through setexception at offset 160.
 */
#include "npapi/BrowserFuncs.h"

#include <cstring>

NPNetscapeFuncs BrowserFuncs = {};

void CopyBrowserFuncs(const NPNetscapeFuncs& browser) {
  constexpr size_t copied = offsetof(NPNetscapeFuncs, setexception) + sizeof(browser.setexception);
  std::memcpy(&BrowserFuncs, &browser, copied);
}
