# Fuzz targets and the replay of their corpora as tests. Included from the root CMakeLists.txt
# once the libraries and the tests are defined.
#
#   QUORLITH_FUZZ=ON       libFuzzer targets quorlith_fuzz_<name> (clang only), with the address
#                          and undefined-behaviour sanitizers; scripts/fuzz.sh runs them.
#   QUORLITH_TESTS=ON      replay programs quorlith_replay_<name>, built by any compiler, and a
#                          test fuzz_replay.<name> that feeds each its committed corpus.

set(QUORLITH_FUZZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(QUORLITH_FUZZ_TARGETS number read_line program show check import)
option(QUORLITH_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

# The whole-program target builds its board with the decoder it shares with the check's
# differential test, and runs the program over the in-memory file system of the tests, whose
# failure reports go through GoogleTest.
set(QUORLITH_FUZZ_SUPPORT ${QUORLITH_FUZZ_ROOT}/fuzz/board_input.cpp
                          ${QUORLITH_FUZZ_ROOT}/tests/support/memory_file_system.cpp)

function(quorlith_fuzz_sources name out)
  set(sources ${QUORLITH_FUZZ_ROOT}/fuzz/${name}_fuzz.cpp)
  if(name STREQUAL "program")
    list(APPEND sources ${QUORLITH_FUZZ_SUPPORT})
  endif()
  # The check against the program: the same board, with what its names are and a fault both
  # meet, for the two sides.
  if(name STREQUAL "check")
    list(APPEND sources ${QUORLITH_FUZZ_SUPPORT} ${QUORLITH_FUZZ_ROOT}/fuzz/check_agreement.cpp)
  endif()
  # The import over the in-memory file system, its output judged by the check.
  if(name STREQUAL "import")
    list(APPEND sources ${QUORLITH_FUZZ_ROOT}/tests/support/memory_file_system.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(quorlith_fuzz_link target name core)
  target_include_directories(${target} PRIVATE ${QUORLITH_FUZZ_ROOT}/fuzz
                                               ${QUORLITH_FUZZ_ROOT}/tests)
  target_link_libraries(${target} PRIVATE ${core})
  # The screen of quorlith-show is the kit's, above the program's layers.
  if(name STREQUAL "show")
    target_link_libraries(${target} PRIVATE ${QUORLITH_FUZZ_KIT_SHOW})
  endif()
  if(name STREQUAL "check" OR name STREQUAL "import")
    target_link_libraries(${target} PRIVATE ${QUORLITH_FUZZ_KIT_CHECK})
  endif()
  if(name MATCHES "^(program|check|import)$")
    target_link_libraries(${target} PRIVATE GTest::gtest)
  endif()
endfunction()

if((QUORLITH_TESTS OR QUORLITH_FUZZ) AND NOT TARGET GTest::gtest)
  find_package(GTest REQUIRED)
endif()

if(QUORLITH_TESTS)
  set(QUORLITH_FUZZ_KIT_SHOW quorlith_kit_show)
  set(QUORLITH_FUZZ_KIT_CHECK quorlith_kit_check)
  foreach(name IN LISTS QUORLITH_FUZZ_TARGETS)
    quorlith_fuzz_sources(${name} sources)
    add_executable(quorlith_replay_${name} ${sources}
                   ${QUORLITH_FUZZ_ROOT}/fuzz/replay_main.cpp)
    quorlith_fuzz_link(quorlith_replay_${name} ${name} quorlith_program)
    add_test(NAME fuzz_replay.${name}
             COMMAND quorlith_replay_${name} ${QUORLITH_FUZZ_ROOT}/fuzz/corpus/${name})
  endforeach()
  # A replay planted to fail, for tests/scheme/planted_failures.sh: a seed that cannot be read.
  if(QUORLITH_PLANTED_FAILURE STREQUAL "replay")
    add_test(NAME fuzz_replay.planted
             COMMAND quorlith_replay_number ${PROJECT_BINARY_DIR}/no-such-seed)
  endif()
endif()

if(QUORLITH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORLITH_FUZZ needs clang++ (libFuzzer); this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  set(QUORLITH_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
  # The program's code is built a second time with the fuzzer's coverage instrumentation.
  set(instrumented_sources)
  foreach(layer IN ITEMS quorlith_platform quorlith_runtime quorlith_program)
    get_target_property(layer_sources ${layer} SOURCES)
    get_target_property(layer_dir ${layer} SOURCE_DIR)
    foreach(source IN LISTS layer_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${layer_dir}/${source})
      endif()
      list(APPEND instrumented_sources ${source})
    endforeach()
  endforeach()
  add_library(quorlith_fuzz_core STATIC ${instrumented_sources})
  foreach(layer IN ITEMS quorlith_board quorlith_platform quorlith_runtime quorlith_program)
    target_include_directories(quorlith_fuzz_core PUBLIC ${PROJECT_BINARY_DIR}/include/${layer})
  endforeach()
  # The board's facts, the release among them, come as the layers' own do.
  target_link_libraries(quorlith_fuzz_core PUBLIC quorlith_board)
  target_compile_options(quorlith_fuzz_core PRIVATE -fsanitize=fuzzer-no-link
                                                    ${QUORLITH_FUZZ_SANITIZERS})
  # The screen of quorlith-show, instrumented in a library of its own over the core.
  set(show_sources)
  foreach(layer IN ITEMS quorlith_kit_common quorlith_kit_show)
    get_target_property(layer_sources ${layer} SOURCES)
    get_target_property(layer_dir ${layer} SOURCE_DIR)
    foreach(source IN LISTS layer_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${layer_dir}/${source})
      endif()
      list(APPEND show_sources ${source})
    endforeach()
  endforeach()
  add_library(quorlith_fuzz_kit_show STATIC ${show_sources})
  foreach(layer IN ITEMS quorlith_kit_common quorlith_kit_show)
    target_include_directories(quorlith_fuzz_kit_show PUBLIC ${PROJECT_BINARY_DIR}/include/${layer})
  endforeach()
  target_link_libraries(quorlith_fuzz_kit_show PUBLIC quorlith_fuzz_core)
  target_compile_options(quorlith_fuzz_kit_show PRIVATE -fsanitize=fuzzer-no-link
                                                        ${QUORLITH_FUZZ_SANITIZERS})
  set(QUORLITH_FUZZ_KIT_SHOW quorlith_fuzz_kit_show)
  # quorlith-check with the import whose advice it gives, instrumented over the kit's common
  # part in the show's library.
  set(check_sources)
  foreach(layer IN ITEMS quorlith_kit_import quorlith_kit_check)
    get_target_property(layer_sources ${layer} SOURCES)
    get_target_property(layer_dir ${layer} SOURCE_DIR)
    foreach(source IN LISTS layer_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${layer_dir}/${source})
      endif()
      list(APPEND check_sources ${source})
    endforeach()
  endforeach()
  add_library(quorlith_fuzz_kit_check STATIC ${check_sources})
  foreach(layer IN ITEMS quorlith_kit_import quorlith_kit_check)
    target_include_directories(quorlith_fuzz_kit_check PUBLIC
                               ${PROJECT_BINARY_DIR}/include/${layer})
  endforeach()
  target_link_libraries(quorlith_fuzz_kit_check PUBLIC quorlith_fuzz_kit_show)
  target_compile_options(quorlith_fuzz_kit_check PRIVATE -fsanitize=fuzzer-no-link
                                                         ${QUORLITH_FUZZ_SANITIZERS})
  set(QUORLITH_FUZZ_KIT_CHECK quorlith_fuzz_kit_check)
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
