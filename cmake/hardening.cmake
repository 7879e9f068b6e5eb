# Fuzz targets, the replay of their corpora as tests, and micro-benchmarks. Included from the
# root CMakeLists.txt once quorlith_core and the tests are defined.
#
#   QUORLITH_FUZZ=ON       libFuzzer targets quorlith_fuzz_<name> (clang only), with the address
#                          and undefined-behaviour sanitizers; scripts/fuzz.sh runs them.
#   QUORLITH_TESTS=ON      replay programs quorlith_replay_<name>, built by any compiler, and a
#                          test fuzz_replay.<name> that feeds each its committed corpus.
#   QUORLITH_SLOW_TESTS=ON also the test real_faults.gigabyte_fortune_file (label "slow"),
#                          which reads a fortune file of 1 GiB and takes ten to twenty seconds.
#   Google Benchmark       quorlith_micro_bench, when the library is installed.

set(QUORLITH_HARDENING_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(QUORLITH_FUZZ_TARGETS number read_line program)
option(QUORLITH_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(QUORLITH_SLOW_TESTS "Also run the tests that take many seconds" OFF)

# The whole-program target runs the program over the in-memory file system of the tests,
# whose failure reports go through GoogleTest.
set(QUORLITH_FUZZ_SUPPORT ${QUORLITH_HARDENING_ROOT}/tests/support/memory_file_system.cpp)

function(quorlith_fuzz_sources name out)
  set(sources ${QUORLITH_HARDENING_ROOT}/fuzz/${name}_fuzz.cpp)
  if(name STREQUAL "program")
    list(APPEND sources ${QUORLITH_FUZZ_SUPPORT})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(quorlith_fuzz_link target name core)
  target_include_directories(${target} PRIVATE ${QUORLITH_HARDENING_ROOT}/fuzz
                                               ${QUORLITH_HARDENING_ROOT}/tests)
  target_link_libraries(${target} PRIVATE ${core})
  if(name STREQUAL "program")
    target_link_libraries(${target} PRIVATE GTest::gtest)
  endif()
endfunction()

if(QUORLITH_TESTS OR QUORLITH_FUZZ)
  find_package(GTest REQUIRED)
endif()

if(QUORLITH_TESTS)
  foreach(name IN LISTS QUORLITH_FUZZ_TARGETS)
    quorlith_fuzz_sources(${name} sources)
    add_executable(quorlith_replay_${name} ${sources}
                   ${QUORLITH_HARDENING_ROOT}/fuzz/replay_main.cpp)
    quorlith_fuzz_link(quorlith_replay_${name} ${name} quorlith_core)
    add_test(NAME fuzz_replay.${name}
             COMMAND quorlith_replay_${name} ${QUORLITH_HARDENING_ROOT}/fuzz/corpus/${name})
  endforeach()
  if(QUORLITH_SLOW_TESTS)
    # The ordinary run discovers this test too and skips it, since the variable is unset there.
    add_test(NAME real_faults.gigabyte_fortune_file
             COMMAND $<TARGET_FILE:quorlith_tests>
                     --gtest_filter=RealFaults.GigabyteFortuneFileNeedsNoMoreMemoryThanAKilobyte)
    set_tests_properties(real_faults.gigabyte_fortune_file PROPERTIES
                         ENVIRONMENT QUORLITH_SLOW_TESTS=1 LABELS slow TIMEOUT 300)
  endif()
endif()

if(QUORLITH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORLITH_FUZZ needs clang++ (libFuzzer); this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  set(QUORLITH_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
  # The program's code is built a second time with the fuzzer's coverage instrumentation.
  get_target_property(core_sources quorlith_core SOURCES)
  get_target_property(core_dir quorlith_core SOURCE_DIR)
  set(instrumented_sources)
  foreach(source IN LISTS core_sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${core_dir}/${source})
    endif()
    list(APPEND instrumented_sources ${source})
  endforeach()
  add_library(quorlith_fuzz_core STATIC ${instrumented_sources})
  target_include_directories(quorlith_fuzz_core PUBLIC ${core_dir}/src)
  target_compile_options(quorlith_fuzz_core PRIVATE -fsanitize=fuzzer-no-link
                                                    ${QUORLITH_FUZZ_SANITIZERS})
  foreach(name IN LISTS QUORLITH_FUZZ_TARGETS)
    quorlith_fuzz_sources(${name} sources)
    add_executable(quorlith_fuzz_${name} ${sources})
    quorlith_fuzz_link(quorlith_fuzz_${name} ${name} quorlith_fuzz_core)
    target_compile_options(quorlith_fuzz_${name} PRIVATE -fsanitize=fuzzer
                                                         ${QUORLITH_FUZZ_SANITIZERS})
    target_link_options(quorlith_fuzz_${name} PRIVATE -fsanitize=fuzzer
                                                      ${QUORLITH_FUZZ_SANITIZERS})
  endforeach()
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(quorlith_micro_bench ${QUORLITH_HARDENING_ROOT}/bench/micro_bench.cpp)
  target_link_libraries(quorlith_micro_bench PRIVATE quorlith_core benchmark::benchmark)
endif()
