# GoogleTest for the tests. A native build takes the installed package; a cross build has no
# GoogleTest for its target installed, so it builds one inside the build tree from the sources
# that Debian's googletest package puts in /usr/src/googletest. Either way the tests link
# GTest::gtest and GTest::gtest_main, and GTest_FOUND tells whether there is a GoogleTest.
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
foreach(library gtest gtest_main)
  set_target_properties(${library} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_compile_options(${library} PRIVATE -w)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
set(GTest_FOUND TRUE)
