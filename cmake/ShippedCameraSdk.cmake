# Which QelCameraInterface.dll ships beside the plug-in (in the installer and
# in the installed package): the vendor's, from NPVISTREL_VENDOR_SDK_DIR, or
# by default our simulated "virtual camera". The tests always run with the
# simulator from the build's bin/, whichever ships.
#
# Sets:
#   NPVISTREL_SHIPPED_SDK_DLL   the DLL to ship (a path or a generator expression)
#   NPVISTREL_SDK_KIND          "virtual-camera" or "vendor-sdk" (file names)
#   NPVISTREL_SDK_DESCRIPTION   how the installer and the registration name it
#                               ("with the ...")
set(NPVISTREL_VENDOR_SDK_DIR "" CACHE PATH
    "Folder holding the vendor's QelCameraInterface.dll to ship instead of the virtual camera")

if(NPVISTREL_VENDOR_SDK_DIR)
  set(vendor_dll "${NPVISTREL_VENDOR_SDK_DIR}/QelCameraInterface.dll")
  if(NOT EXISTS "${vendor_dll}" OR IS_DIRECTORY "${vendor_dll}")
    message(FATAL_ERROR
      "NPVISTREL_VENDOR_SDK_DIR is \"${NPVISTREL_VENDOR_SDK_DIR}\", but that folder holds no "
      "QelCameraInterface.dll. Point it at the folder of the vendor's camera SDK DLL, or leave "
      "it empty to ship the virtual camera.")
  endif()
  file(REAL_PATH "${vendor_dll}" NPVISTREL_SHIPPED_SDK_DLL)
  set(NPVISTREL_SDK_KIND vendor-sdk)
  set(NPVISTREL_SDK_DESCRIPTION "vendor's camera SDK")
  message(STATUS "Shipping the vendor's camera SDK: ${NPVISTREL_SHIPPED_SDK_DLL}")
else()
  set(NPVISTREL_SHIPPED_SDK_DLL "$<TARGET_FILE:QelCameraInterface>")
  set(NPVISTREL_SDK_KIND virtual-camera)
  set(NPVISTREL_SDK_DESCRIPTION "virtual camera")
  message(STATUS "Shipping the virtual camera (simulator/) as the camera SDK")
endif()
unset(vendor_dll)
