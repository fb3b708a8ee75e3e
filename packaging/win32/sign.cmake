# Run by CPack once the zips' files are staged, and stripped, before they are
# packed: when SIGN_PKCS12 names a key, signs every program and library with
# scripts/sign.sh (CPACK_TARVELLE_SIGN), which reads the same environment.
if("$ENV{SIGN_PKCS12}" STREQUAL "")
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
list(FILTER staged INCLUDE REGEX "\\.([eE][xX][eE]|[dD][lL][lL])$")
if(NOT staged)
  message(FATAL_ERROR "sign.cmake: no program or library in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND ${CPACK_TARVELLE_SIGN} ${staged} COMMAND_ERROR_IS_FATAL ANY)
