# GoogleTest for the tests. A native build takes the installed package; a cross build has no
# GoogleTest for its target installed, so it builds one inside the build tree from the sources
# that Debian's googletest package puts in /usr/src/googletest. Either way the tests link
# GTest::gtest (their main is tests/support/test_main.cpp), and GTest_FOUND tells whether
# there is a GoogleTest.

# The tests that cost more than the quick loop allows: labels "long" and "slow", each turned
# on by its option (README.md, Testing, tells them apart; the configure presets turn both on
# and the test presets quick, long and slow choose among them).
option(QUORLITH_LONG_TESTS "Also run the tests labelled long, which take seconds each" OFF)
option(QUORLITH_SLOW_TESTS "Also run the tests labelled slow, which move 100 MB or more" OFF)

# quorlith_add_costly_test(NAME name TEST Suite.Case LABEL long|slow TIMEOUT seconds
#                          [ENVIRONMENT VAR=value...])
# Adds the ctest entry NAME, when the label's option is on, that runs the one GoogleTest case
# TEST of quorlith_tests with QUORLITH_COSTLY_TESTS=1 set, which the case's guard
# (tests/support/costly.h) reads. Whatever the options, the case is kept out of the entries
# discovered from the test binary, so that it is never listed as skipped beside its own entry.
# One case an entry: the test binary's exit status then tells a pass, a skip and a failure
# apart (tests/support/test_main.cpp).
function(quorlith_add_costly_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TEST;LABEL;TIMEOUT" "ENVIRONMENT")
  if(NOT arg_LABEL MATCHES "^(long|slow)$")
    message(FATAL_ERROR "${arg_NAME}: LABEL is long or slow, not '${arg_LABEL}'")
  endif()
  if(NOT arg_TEST MATCHES "^[A-Za-z0-9_]+\\.[A-Za-z0-9_]+$")
    message(FATAL_ERROR "${arg_NAME}: TEST names one case as Suite.Case, not '${arg_TEST}'")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORLITH_COSTLY_CASES ${arg_TEST})
  string(TOUPPER ${arg_LABEL} kind)
  if(NOT QUORLITH_${kind}_TESTS)
    return()
  endif()
  add_test(NAME ${arg_NAME} COMMAND $<TARGET_FILE:quorlith_tests> --gtest_filter=${arg_TEST})
  set_tests_properties(${arg_NAME} PROPERTIES
                       LABELS ${arg_LABEL}
                       TIMEOUT ${arg_TIMEOUT}
                       ENVIRONMENT "QUORLITH_COSTLY_TESTS=1;${arg_ENVIRONMENT}"
                       SKIP_RETURN_CODE ${QUORLITH_SKIPPED_STATUS})
endfunction()

# The exit status of the test binary when its one case skipped (tests/support/test_main.cpp).
set(QUORLITH_SKIPPED_STATUS 77)

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
  return()
endif()

set(QUORLITH_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources that a cross build compiles for its target")
if(NOT EXISTS ${QUORLITH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  return()
endif()

set(BUILD_GMOCK OFF CACHE BOOL "The tests use GoogleTest alone" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "GoogleTest stays in the build tree" FORCE)
# SYSTEM: GoogleTest's headers are not held to this project's warnings.
add_subdirectory(${QUORLITH_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
# Its own sources are not this project's to keep warning-free.
set_target_properties(gtest PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
target_compile_options(gtest PRIVATE -w)
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
endif()
set(GTest_FOUND TRUE)
