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
