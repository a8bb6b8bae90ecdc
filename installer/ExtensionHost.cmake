# The relay as the browsers' native messaging host: the names both installers
# register, taken from extension/ids.json (the one place the extension's ids
# are written down), the two host manifests that ship beside the relay, and
# a header with the same names for the doctor and the tests.
#
# Sets:
#   NPVISTREL_HOST_NAME                 com.npvistrel.relay
#   NPVISTREL_CHROMIUM_EXTENSION_ID     the id of the Chrome, Edge and Chromium extension
#   NPVISTREL_FIREFOX_EXTENSION_ID      the Firefox extension's id
#   NPVISTREL_CHROMIUM_HOST_MANIFEST    the file names of the two manifests
#   NPVISTREL_FIREFOX_HOST_MANIFEST
#   NPVISTREL_HOST_MANIFEST_DIR         where they are made
#   NPVISTREL_EXTENSION_INCLUDE_DIR     the folder of ExtensionIds.h
set(ids_file ${CMAKE_SOURCE_DIR}/extension/ids.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ids_file})
file(READ ${ids_file} ids_json)
foreach(field host chromium firefox)
  string(JSON value ERROR_VARIABLE error GET "${ids_json}" ${field})
  if(error)
    message(FATAL_ERROR "${ids_file}: no \"${field}\": ${error}")
  endif()
  set(id_${field} "${value}")
endforeach()
# The names go into JSON, NSIS and WiX sources unescaped: only what the
# browsers accept for them gets there.
if(NOT id_host MATCHES "^[a-z0-9_]+(\\.[a-z0-9_]+)*$")
  message(FATAL_ERROR "${ids_file}: \"${id_host}\" is not a native messaging host name")
endif()
if(NOT id_chromium MATCHES "^[a-p]+$")
  message(FATAL_ERROR "${ids_file}: \"${id_chromium}\" is not a Chromium extension id")
endif()
string(LENGTH "${id_chromium}" id_length)
if(NOT id_length EQUAL 32)
  message(FATAL_ERROR "${ids_file}: \"${id_chromium}\" is not a Chromium extension id (32 letters)")
endif()
if(NOT id_firefox MATCHES "^[A-Za-z0-9._@{}-]+$")
  message(FATAL_ERROR "${ids_file}: \"${id_firefox}\" is not a Firefox extension id")
endif()

set(NPVISTREL_HOST_NAME ${id_host})
set(NPVISTREL_CHROMIUM_EXTENSION_ID ${id_chromium})
set(NPVISTREL_FIREFOX_EXTENSION_ID ${id_firefox})
set(NPVISTREL_CHROMIUM_HOST_MANIFEST ${id_host}.chromium.json)
set(NPVISTREL_FIREFOX_HOST_MANIFEST ${id_host}.firefox.json)
set(NPVISTREL_HOST_MANIFEST_DIR ${CMAKE_BINARY_DIR}/host-manifests)
set(NPVISTREL_EXTENSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/extension-include)

# The relay's path is relative: a browser on Windows takes it from the
# manifest's folder, where the installers put the relay.
set(host_description "npVistrel relay: the npVistrel extension's way to the document camera bridge")
file(CONFIGURE OUTPUT ${NPVISTREL_HOST_MANIFEST_DIR}/${NPVISTREL_CHROMIUM_HOST_MANIFEST} CONTENT
"{
  \"name\": \"${id_host}\",
  \"description\": \"${host_description}\",
  \"path\": \"npvistrel-relay.exe\",
  \"type\": \"stdio\",
  \"allowed_origins\": [\"chrome-extension://${id_chromium}/\"]
}
")
file(CONFIGURE OUTPUT ${NPVISTREL_HOST_MANIFEST_DIR}/${NPVISTREL_FIREFOX_HOST_MANIFEST} CONTENT
"{
  \"name\": \"${id_host}\",
  \"description\": \"${host_description}\",
  \"path\": \"npvistrel-relay.exe\",
  \"type\": \"stdio\",
  \"allowed_extensions\": [\"${id_firefox}\"]
}
")

file(CONFIGURE OUTPUT ${NPVISTREL_EXTENSION_INCLUDE_DIR}/ExtensionIds.h CONTENT
"// Made by installer/ExtensionHost.cmake from extension/ids.json.
#pragma once
#define NPVISTREL_HOST_NAME \"${id_host}\"
#define NPVISTREL_CHROMIUM_EXTENSION_ID \"${id_chromium}\"
#define NPVISTREL_FIREFOX_EXTENSION_ID \"${id_firefox}\"
#define NPVISTREL_CHROMIUM_HOST_MANIFEST \"${NPVISTREL_CHROMIUM_HOST_MANIFEST}\"
#define NPVISTREL_FIREFOX_HOST_MANIFEST \"${NPVISTREL_FIREFOX_HOST_MANIFEST}\"
")
# The doctor checks the registrations against these names.
target_include_directories(npvistrel_doctor PUBLIC ${NPVISTREL_EXTENSION_INCLUDE_DIR})

unset(ids_json)
unset(id_length)
