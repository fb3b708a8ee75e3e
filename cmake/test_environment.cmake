# What a test run fixes, whatever the developer's own settings are: the ANSI
# code page, and a locale whose decimal symbol is a full stop.
#   tarvelle_test_environment(VAR CODEPAGE)
# sets VAR to the list for a test's ENVIRONMENT property. It also names the
# code page in TARVELLE_EXPECTED_CODEPAGE, so that a test can check the run
# really has it.
function(tarvelle_test_environment out codepage)
  if(NOT WIN32)
    set(environment "ANSI_CODEPAGE=${codepage}" "LC_ALL=C.UTF-8")
  elseif(codepage EQUAL 1252 OR codepage EQUAL 65001)
    # Wine takes its ANSI code page from the locale it starts in, and the
    # host's file names from its character set. No locale gives UTF-8: a
    # program asks for that in its manifest.
    set(environment "LC_ALL=C.UTF-8")
  else()
    set(locale_932 ja_JP)
    set(locale_936 zh_CN)
    set(locale_949 ko_KR)
    set(locale_950 zh_TW)
    if(NOT DEFINED locale_${codepage})
      message(FATAL_ERROR "no locale gives Wine the code page ${codepage}")
    endif()
    set(environment "LANG=${locale_${codepage}}.UTF-8" "LC_ALL=" "LC_MESSAGES=C")
  endif()
  list(APPEND environment "TARVELLE_EXPECTED_CODEPAGE=${codepage}")
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# gtest_discover_tests, the tests run with the code page's environment:
#   tarvelle_discover_tests(TARGET CODEPAGE [TEST_PREFIX prefix] [TEST_FILTER filter]
#                           [ENVIRONMENT VAR=value...] [PROPERTIES name value...])
# The environment is a list, which the PROPERTIES of gtest_discover_tests
# would flatten into separate properties.
function(tarvelle_discover_tests target codepage)
  cmake_parse_arguments(arg "" "TEST_PREFIX;TEST_FILTER" "ENVIRONMENT;PROPERTIES" ${ARGN})
  tarvelle_test_environment(environment ${codepage})
  list(APPEND environment ${arg_ENVIRONMENT})
  set(options "")
  foreach(option TEST_PREFIX TEST_FILTER PROPERTIES)
    if(DEFINED arg_${option})
      list(APPEND options ${option} ${arg_${option}})
    endif()
  endforeach()
  if(WIN32)
    # One test for the whole program, named as gtest_discover_tests names it here.
    gtest_discover_tests(${target} ${options})
    set_tests_properties(${arg_TEST_PREFIX}${target} PROPERTIES ENVIRONMENT "${environment}")
  else()
    # The tests' names are known only when ctest reads the discovery's file;
    # a file read after it gives them the environment.
    string(MAKE_C_IDENTIFIER "${target}_${arg_TEST_PREFIX}tests" list)
    gtest_discover_tests(${target} ${options} TEST_LIST ${list})
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${list}_environment.cmake)
    file(WRITE ${file} "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES ENVIRONMENT [==[${environment}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()

# A test that is a Python script, run with the project's Python test support
# (tests/support/python) on its PYTHONPATH:
#   tarvelle_python_test(NAME SCRIPT [ARG...])
# The path is a modification of the environment, so that an ENVIRONMENT the
# test is given later keeps it.
function(tarvelle_python_test name script)
  add_test(NAME ${name} COMMAND python3 ${script} ${ARGN})
  set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION
               "PYTHONPATH=path_list_prepend:${PROJECT_SOURCE_DIR}/tests/support/python")
endfunction()
