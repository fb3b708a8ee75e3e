# What the Windows build needs beyond the common set-up.

# No runtime DLLs to ship beside the programs: the C++ runtime, libgcc and
# winpthread are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# No link time in the programs' headers: rebuilt, they are the same bytes.
add_link_options(LINKER:--no-insert-timestamp)
# Unicode Win32 calls by default, and no min/max macros over std::min.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
# Windows builds have their own window backend; FLTK is for X.
set(TARVELLE_GUI OFF CACHE BOOL "" FORCE)

# The copyright every program's version resource states, the package's own.
set(TARVELLE_COPYRIGHT_FILE ${PROJECT_SOURCE_DIR}/packaging/debian/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVELLE_COPYRIGHT_FILE})
file(STRINGS ${TARVELLE_COPYRIGHT_FILE} TARVELLE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT TARVELLE_COPYRIGHT)
  message(FATAL_ERROR "${TARVELLE_COPYRIGHT_FILE} has no Copyright line")
endif()

# tarvelle_version_resource(TARGET FILE_NAME DESCRIPTION): gives TARGET the
# version resource of the file released as FILE_NAME (a .exe or a .DLL).
function(tarvelle_version_resource target file_name description)
  set(TARVELLE_FILE_NAME ${file_name})
  set(TARVELLE_FILE_DESCRIPTION ${description})
  get_filename_component(TARVELLE_INTERNAL_NAME ${file_name} NAME_WLE)
  get_filename_component(extension ${file_name} LAST_EXT)
  string(TOLOWER "${extension}" extension)
  if(extension STREQUAL ".dll")
    set(TARVELLE_FILE_TYPE VFT_DLL)
  else()
    set(TARVELLE_FILE_TYPE VFT_APP)
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${TARVELLE_INTERNAL_NAME}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()

if(NOT TARVELLE_TESTS)
  return()
endif()
# GoogleTest from the sources Debian ships, built with this toolchain, and
# our own main for it (tests/win32/gtest_main.cpp says why).
set(TARVELLE_GTEST_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
add_library(gtest STATIC EXCLUDE_FROM_ALL ${TARVELLE_GTEST_DIR}/src/gtest-all.cc)
target_include_directories(gtest SYSTEM PUBLIC ${TARVELLE_GTEST_DIR}/include PRIVATE ${TARVELLE_GTEST_DIR})
add_library(gtest_main STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/win32/gtest_main.cpp)
target_link_libraries(gtest_main PUBLIC gtest)
tarvelle_warnings(gtest_main)
add_library(GTest::gtest_main ALIAS gtest_main)
