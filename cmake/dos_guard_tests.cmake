# The run-time error's path of the DOS build, which has no exceptions, tested on the host: the
# runtime's error unit and its tests built with -fno-exceptions, apart from the other tests,
# which need exceptions.
add_executable(quorlith_jump_guard_tests
  ${PROJECT_SOURCE_DIR}/tests/dos/jump_guard_tests.cpp
  ${PROJECT_SOURCE_DIR}/src/runtime/run_time_error.cpp)
target_compile_options(quorlith_jump_guard_tests PRIVATE -fno-exceptions)
target_link_libraries(quorlith_jump_guard_tests PRIVATE quorlith_board GTest::gtest
                                                        GTest::gtest_main)
target_include_directories(quorlith_jump_guard_tests PRIVATE
  ${PROJECT_BINARY_DIR}/include/quorlith_runtime)
gtest_discover_tests(quorlith_jump_guard_tests DISCOVERY_TIMEOUT 60)
