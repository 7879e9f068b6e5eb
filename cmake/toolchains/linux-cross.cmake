# What the Linux cross toolchains share. The including file sets CMAKE_SYSTEM_PROCESSOR,
# QUORLITH_TARGET_TRIPLE (the prefix of Debian's cross compiler and the name of its tree in
# /usr) and QUORLITH_QEMU_NAME (the qemu-user program of the target).
set(CMAKE_SYSTEM_NAME Linux)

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
find_program(QUORLITH_QEMU NAMES ${QUORLITH_QEMU_NAME})
if(QUORLITH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLITH_QEMU} -L /usr/${QUORLITH_TARGET_TRIPLE} -U LD_PRELOAD
      CACHE STRING "The command that runs a program built for the target")
endif()
