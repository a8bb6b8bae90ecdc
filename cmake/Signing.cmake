# Authenticode signing of what ships (the DLLs, the programs, the installers
# and the MSI package) with osslsigncode. The certificate is named when the
# build is configured, by environment variables or -D options of the same names:
#
#   NPVISTREL_SIGN_PFX            a PKCS#12 file with the certificate and its key
#   NPVISTREL_SIGN_PASSWORD_FILE  a file holding the PKCS#12 password, or else
#   NPVISTREL_SIGN_PASSWORD       the password itself, read from the environment
#                                 while the build runs (never written to the build tree)
#   NPVISTREL_TIMESTAMP_URL       an RFC 3161 time-stamp server (optional)
#
# Without a certificate the build ships plain copies and says "building
# unsigned" when it is configured and at every step that would have signed.
#
# Sets:
#   NPVISTREL_SIGNING        ON or OFF
#   NPVISTREL_SIGN_SCRIPT    cmake/SignFiles.cmake
#   NPVISTREL_SIGN_ARGS      the -D options that hand the certificate to that script
#   NPVISTREL_SIGN_STATE     a file whose content changes when the signing does,
#                            for outputs to depend on
# and npvistrel_sign_in_place_command(<var> <file>...): the COMMAND that signs
# files in place (it only says "building unsigned" when not signing).
foreach(name NPVISTREL_SIGN_PFX NPVISTREL_SIGN_PASSWORD_FILE NPVISTREL_TIMESTAMP_URL)
  if(NOT DEFINED ${name} AND DEFINED ENV{${name}})
    set(${name} "$ENV{${name}}")
  endif()
endforeach()

set(NPVISTREL_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SignFiles.cmake)
if(NPVISTREL_SIGN_PFX)
  get_filename_component(NPVISTREL_SIGN_PFX "${NPVISTREL_SIGN_PFX}" ABSOLUTE)
  if(NOT EXISTS "${NPVISTREL_SIGN_PFX}")
    message(FATAL_ERROR "NPVISTREL_SIGN_PFX names ${NPVISTREL_SIGN_PFX}, which does not exist")
  endif()
  if(NPVISTREL_SIGN_PASSWORD_FILE)
    get_filename_component(NPVISTREL_SIGN_PASSWORD_FILE "${NPVISTREL_SIGN_PASSWORD_FILE}" ABSOLUTE)
    if(NOT EXISTS "${NPVISTREL_SIGN_PASSWORD_FILE}")
      message(FATAL_ERROR "NPVISTREL_SIGN_PASSWORD_FILE names ${NPVISTREL_SIGN_PASSWORD_FILE}, "
                          "which does not exist")
    endif()
  endif()
  find_program(NPVISTREL_OSSLSIGNCODE osslsigncode)
  if(NOT NPVISTREL_OSSLSIGNCODE)
    message(FATAL_ERROR "NPVISTREL_SIGN_PFX is set but osslsigncode is not installed "
                        "(scripts/setup installs it)")
  endif()
  set(NPVISTREL_SIGNING ON)
  set(signing_state "signed with ${NPVISTREL_SIGN_PFX}, time stamps: ${NPVISTREL_TIMESTAMP_URL}")
  message(STATUS "Signing: every shipped binary, the installer and the MSI with ${NPVISTREL_SIGN_PFX}")
  if(NPVISTREL_TIMESTAMP_URL)
    message(STATUS "Signing: time stamps from ${NPVISTREL_TIMESTAMP_URL}")
  else()
    message(STATUS "Signing: no NPVISTREL_TIMESTAMP_URL, signatures without a time stamp")
  endif()
else()
  set(NPVISTREL_SIGNING OFF)
  set(NPVISTREL_OSSLSIGNCODE "")
  set(signing_state "unsigned")
  message(STATUS "Signing: building unsigned (no NPVISTREL_SIGN_PFX given)")
endif()

set(NPVISTREL_SIGN_ARGS
  -DOSSLSIGNCODE=${NPVISTREL_OSSLSIGNCODE}
  -DPFX=${NPVISTREL_SIGN_PFX}
  -DPASSWORD_FILE=${NPVISTREL_SIGN_PASSWORD_FILE}
  -DTIMESTAMP_URL=${NPVISTREL_TIMESTAMP_URL}
  "-DDESCRIPTION=npVistrel ${PROJECT_VERSION}")

# Rewritten only when it changes, so that a new certificate re-signs everything.
set(NPVISTREL_SIGN_STATE ${CMAKE_BINARY_DIR}/signing-state.txt)
file(CONFIGURE OUTPUT ${NPVISTREL_SIGN_STATE} CONTENT "${signing_state}\n")
unset(signing_state)

# The files go to the script separated by "|": a ";" would split the argument.
function(npvistrel_sign_in_place_command out_var)
  string(REPLACE ";" "|" files "${ARGN}")
  set(${out_var} ${CMAKE_COMMAND} ${NPVISTREL_SIGN_ARGS} "-DFILES=${files}" -P ${NPVISTREL_SIGN_SCRIPT}
      PARENT_SCOPE)
endfunction()
