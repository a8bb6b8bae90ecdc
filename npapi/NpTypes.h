// Our declarations of the basic NPAPI types, error codes and variables, with
// the names the plug-in interface publishes and the Win32 i686 layout that a
// browser relies on.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char NPBool;
typedef int16_t NPError;
typedef int16_t NPReason;
typedef char* NPMIMEType;

// Calling convention of the exported entry points on Windows (stdcall); the
// functions of both tables use the default (cdecl).
#define OSCALL __stdcall

enum {
  NP_VERSION_MAJOR = 0,
  NP_VERSION_MINOR = 22,
};

// NPError codes.
enum : NPError {
  NPERR_NO_ERROR = 0,
  NPERR_GENERIC_ERROR = 1,
  NPERR_INVALID_INSTANCE_ERROR = 2,
  NPERR_INVALID_FUNCTABLE_ERROR = 3,
  NPERR_MODULE_LOAD_FAILED_ERROR = 4,
  NPERR_OUT_OF_MEMORY_ERROR = 5,
  NPERR_INVALID_PLUGIN_ERROR = 6,
  NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
  NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
  NPERR_INVALID_PARAM = 9,
  NPERR_INVALID_URL = 10,
  NPERR_FILE_NOT_FOUND = 11,
  NPERR_NO_DATA = 12,
  NPERR_STREAM_NOT_SEEKABLE = 13,
};

// Stream types and modes used by the callbacks' signatures.
enum : uint16_t {
  NP_NORMAL = 1,
  NP_SEEK = 2,
  NP_ASFILE = 3,
  NP_ASFILEONLY = 4,
};
enum : uint16_t {
  NP_EMBED = 1,
  NP_FULL = 2,
};

// Values the browser asks of the plug-in (NPP_GetValue).
enum NPPVariable {
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString = 2,
  NPPVpluginWindowBool = 3,
  NPPVpluginTransparentBool = 4,
  NPPVjavaClass = 5,
  NPPVpluginWindowSize = 6,
  NPPVpluginTimerInterval = 7,
  NPPVpluginScriptableNPObject = 15,
};

// Values the plug-in asks of the browser (NPN_GetValue).
enum NPNVariable {
  NPNVxDisplay = 1,
  NPNVxtAppContext = 2,
  NPNVnetscapeWindow = 3,
  NPNVjavascriptEnabledBool = 4,
  NPNVasdEnabledBool = 5,
  NPNVisOfflineBool = 6,
  NPNVWindowNPObject = 15,
  NPNVPluginElementNPObject = 16,
  NPNVSupportsWindowless = 17,
  NPNVprivateModeBool = 18,
  NPNVdocumentOrigin = 22,  // a text the plug-in frees with NPN_MemFree
};

enum NPNURLVariable {
  NPNURLVCookie = 501,
  NPNURLVProxy = 502,
};

enum NPFocusDirection {
  NPFocusNext = 0,
  NPFocusPrevious = 1,
};

// One plug-in instance as the browser sees it: pdata is the plug-in's.
typedef struct _NPP {
  void* pdata;
  void* ndata;
} NPP_t;
typedef NPP_t* NPP;

typedef struct _NPSavedData {
  int32_t len;
  void* buf;
} NPSavedData;

typedef struct _NPRect {
  uint16_t top;
  uint16_t left;
  uint16_t bottom;
  uint16_t right;
} NPRect;

typedef void* NPRegion;  // HRGN on Windows

enum NPWindowType {
  NPWindowTypeWindow = 1,
  NPWindowTypeDrawable = 2,
};

typedef struct _NPWindow {
  void* window;  // HWND for a windowed plug-in
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  NPRect clipRect;
  NPWindowType type;
} NPWindow;

typedef struct _NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
  const char* headers;
} NPStream;

typedef struct _NPByteRange {
  int32_t offset;
  uint32_t length;
  struct _NPByteRange* next;
} NPByteRange;

// Only ever passed by pointer here.
typedef struct _NPPrint NPPrint;

static_assert(sizeof(void*) == 4, "npapi/ declares the 32-bit Windows layout");
static_assert(sizeof(NPP_t) == 8, "NPP_t layout");
static_assert(sizeof(NPSavedData) == 8, "NPSavedData layout");
static_assert(sizeof(NPRect) == 8, "NPRect layout");
static_assert(offsetof(NPWindow, x) == 4 && offsetof(NPWindow, width) == 12 &&
                  offsetof(NPWindow, clipRect) == 20 && offsetof(NPWindow, type) == 28,
              "NPWindow layout");
static_assert(sizeof(NPWindow) == 32, "NPWindow size");
static_assert(sizeof(NPStream) == 28, "NPStream size");
static_assert(sizeof(NPByteRange) == 12, "NPByteRange size");
