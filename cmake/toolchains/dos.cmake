# DOS on a PC with a 386 or later: clang compiles for real mode (16-bit code that uses the 386's
# 32-bit registers, so no 8088 or 286), freestanding, without exceptions; GNU ld links the
# objects into an MZ .EXE with the script src/platform/dos/dos_exe.ld. Debian's clang and
# binutils are all it needs:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/dos.cmake
#   cmake --build build-dos
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(QUORLITH_DOS ON)

find_program(QUORLITH_DOS_CLANG NAMES clang++ clang++-14 REQUIRED)
find_program(QUORLITH_DOS_LD NAMES ld.bfd ld REQUIRED)
set(CMAKE_CXX_COMPILER ${QUORLITH_DOS_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none)
set(CMAKE_LINKER ${QUORLITH_DOS_LD})
# No C library to link a test program against: the compiler checks build a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-Os")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_EXECUTABLE_SUFFIX_CXX .exe)
set(CMAKE_EXECUTABLE_SUFFIX .exe)
