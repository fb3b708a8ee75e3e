# What the Windows build needs beyond the common set-up.

# No runtime DLLs to ship beside the programs: the C++ runtime, libgcc and
# winpthread are linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# Unicode Win32 calls by default, and no min/max macros over std::min.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
# Windows builds have their own window backend; FLTK is for X.
set(TARVELLE_GUI OFF CACHE BOOL "" FORCE)

if(NOT TARVELLE_TESTS)
  return()
endif()
# GoogleTest from the sources Debian ships, built with this toolchain.
set(TARVELLE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
# It names its targets GTest::gtest_main and the like, as the installed
# package does.
add_subdirectory(${TARVELLE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
