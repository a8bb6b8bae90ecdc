# Signs files with osslsigncode (Authenticode, SHA-256), or says that the build
# is unsigned. Run by the build as `cmake <options> -P SignFiles.cmake`
# (cmake/Signing.cmake makes the options):
#
#   FILES          files signed in place, separated by "|", or
#   MANIFEST       a list of what ships, one "name|source|sign or keep" a line:
#                  each source is copied into STAGE_TO under its name, and the
#                  copy is signed unless the line says keep (other makers' files)
#   HASHES         with MANIFEST: a file of STAGE_TO that receives, once all is
#                  signed, the SHA-256 of each staged file outside a subfolder
#                  (what the installers install), "<hex>  <name>" a line
#   STAMP          a file touched when everything is done
#   OSSLSIGNCODE, PFX, PASSWORD_FILE, TIMESTAMP_URL, DESCRIPTION
#                  the signing tool and certificate; an empty PFX signs nothing
#
# The password comes from PASSWORD_FILE, or else from the environment variable
# NPVISTREL_SIGN_PASSWORD; it is handed to osslsigncode in a file readable
# only by this user, never on a command line.
cmake_minimum_required(VERSION 3.21)

set(to_sign "")
set(installed "")
if(MANIFEST)
  file(STRINGS "${MANIFEST}" entries)
  file(MAKE_DIRECTORY "${STAGE_TO}")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" fields "${entry}")
    list(LENGTH fields count)
    if(NOT count EQUAL 3)
      message(FATAL_ERROR "${MANIFEST}: not name|source|sign: ${entry}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 source)
    list(GET fields 2 signing)
    get_filename_component(folder "${STAGE_TO}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${source}" "${STAGE_TO}/${name}")
    if(NOT name MATCHES "/")
      list(APPEND installed "${name}")
    endif()
    if(signing STREQUAL "keep")
      message(STATUS "Shipped as its maker made it, not signed here: ${name}")
    else()
      list(APPEND to_sign "${STAGE_TO}/${name}")
    endif()
  endforeach()
else()
  string(REPLACE "|" ";" to_sign "${FILES}")
endif()

if(NOT PFX)
  foreach(target IN LISTS to_sign)
    get_filename_component(name "${target}" NAME)
    message(STATUS "Building unsigned: ${name} (no NPVISTREL_SIGN_PFX given)")
  endforeach()
else()
  set(password_args "")
  if(PASSWORD_FILE)
    set(password_args -readpass "${PASSWORD_FILE}")
  elseif(DEFINED ENV{NPVISTREL_SIGN_PASSWORD})
    string(RANDOM LENGTH 12 suffix)
    set(password_copy "${CMAKE_CURRENT_BINARY_DIR}/.sign-password-${suffix}")
    file(WRITE "${password_copy}" "")
    file(CHMOD "${password_copy}" PERMISSIONS OWNER_READ OWNER_WRITE)
    file(APPEND "${password_copy}" "$ENV{NPVISTREL_SIGN_PASSWORD}")
    set(password_args -readpass "${password_copy}")
  endif()
  set(timestamp_args "")
  if(TIMESTAMP_URL)
    set(timestamp_args -ts "${TIMESTAMP_URL}")
  endif()

  foreach(target IN LISTS to_sign)
    get_filename_component(name "${target}" NAME)
    set(signed "${target}.signing")
    file(REMOVE "${signed}")
    execute_process(
      COMMAND "${OSSLSIGNCODE}" sign -pkcs12 "${PFX}" ${password_args} -h sha256
              -n "${DESCRIPTION}" ${timestamp_args} -in "${target}" -out "${signed}"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      if(password_copy)
        file(REMOVE "${password_copy}")
      endif()
      file(REMOVE "${signed}")
      message(FATAL_ERROR "Signing ${target} failed:\n${output}")
    endif()
    file(RENAME "${signed}" "${target}")
    message(STATUS "Signed: ${name}")
  endforeach()
  if(password_copy)
    file(REMOVE "${password_copy}")
  endif()
endif()

# The installed files as they are now, signatures included.
if(HASHES)
  set(lines "")
  foreach(name IN LISTS installed)
    file(SHA256 "${STAGE_TO}/${name}" hash)
    string(APPEND lines "${hash}  ${name}\n")
  endforeach()
  file(WRITE "${STAGE_TO}/${HASHES}" "${lines}")
endif()

if(STAMP)
  file(TOUCH "${STAMP}")
endif()
