# The DOS build, included by the top-level CMakeLists.txt when cmake/toolchains/dos.cmake is
# the toolchain: the program from the same src/board, src/runtime and src/program as every
# platform, over the DOS seam in src/platform/dos, and the DOS half of the end-to-end tests,
# DOSCASE.EXE. The kit, the tests of the host and the packages are the hosts' own.

# The C++ library's headers are the host's libstdc++ ones, seen through the stand-ins in
# src/platform/dos/include for the C library the build does not have; clang's own freestanding
# headers give <stddef.h> and <stdint.h>.
file(GLOB quorlith_libstdcxx_dirs LIST_DIRECTORIES true /usr/include/c++/*)
list(SORT quorlith_libstdcxx_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET quorlith_libstdcxx_dirs 0 quorlith_libstdcxx)
get_filename_component(quorlith_libstdcxx_version ${quorlith_libstdcxx} NAME)
file(GLOB quorlith_libstdcxx_target /usr/include/*-linux-gnu/c++/${quorlith_libstdcxx_version})
list(GET quorlith_libstdcxx_target 0 quorlith_libstdcxx_target)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
                OUTPUT_VARIABLE quorlith_clang_resources OUTPUT_STRIP_TRAILING_WHITESPACE)
add_compile_options(-nostdinc
  "SHELL:-isystem ${PROJECT_SOURCE_DIR}/src/platform/dos/include"
  "SHELL:-isystem ${quorlith_libstdcxx}"
  "SHELL:-isystem ${quorlith_libstdcxx_target}"
  "SHELL:-isystem ${quorlith_clang_resources}/include")

# ld writes the .EXE itself, header and all; the libraries are one group, as the C++
# library's throw points in the runtime serve operator new in the platform layer.
set(QUORLITH_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/platform/dos/dos_exe.ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 --no-check-sections --gc-sections -T ${QUORLITH_DOS_LINKER_SCRIPT} -Map <TARGET>.map <OBJECTS> --start-group <LINK_LIBRARIES> --end-group -o <TARGET>")

include(cmake/layers.cmake)
add_subdirectory(src/board)
add_subdirectory(src/platform)
add_subdirectory(src/runtime)
add_subdirectory(src/program)
set_target_properties(quorlith PROPERTIES LINK_DEPENDS ${QUORLITH_DOS_LINKER_SCRIPT})
# A measuring build leaves its stack depth and free-store peak for DOSCASE /M to read.
option(QUORLITH_DOS_MEASURE "Measure the DOS program's stack and free store" OFF)
if(QUORLITH_DOS_MEASURE)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/dos/dos_start.cpp
                              DIRECTORY ${PROJECT_SOURCE_DIR}/src/platform
                              PROPERTIES COMPILE_DEFINITIONS QUORLITH_DOS_MEASURE)
endif()

# The DOS half of the end-to-end tests (scripts/dos-test.sh): pins the tick, runs the program
# and records its screen and exit status.
add_executable(doscase ${PROJECT_SOURCE_DIR}/tests/dos/dos_case.cpp)
target_link_libraries(doscase PRIVATE quorlith_runtime)
set_target_properties(doscase PROPERTIES LINK_DEPENDS ${QUORLITH_DOS_LINKER_SCRIPT})
