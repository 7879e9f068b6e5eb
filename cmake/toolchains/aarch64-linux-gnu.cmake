# Linux on 64-bit ARM (a Raspberry Pi 3, 4 or 5 with a 64-bit system), with Debian's cross
# compiler (package g++-aarch64-linux-gnu) and, to run the tests, qemu-user. The target's C
# library is the one Debian's cross packages put in /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORLITH_TARGET_TRIPLE aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-g++ REQUIRED)

# Libraries and headers come from the target's own tree only; programs from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORLITH_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Built programs and tests run under qemu-user, which finds the target's dynamic loader and
# C library in the cross tree. A preloaded library in the environment (faketime's, for the
# frozen clock) is for qemu itself, a host program: the target's loader is not given it.
find_program(QUORLITH_QEMU NAMES qemu-aarch64)
if(QUORLITH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLITH_QEMU} -L /usr/${QUORLITH_TARGET_TRIPLE} -U LD_PRELOAD
      CACHE STRING "The command that runs a program built for the target")
endif()
