# What the Linux cross toolchains share. The including file sets CMAKE_SYSTEM_PROCESSOR,
# QUORLITH_TARGET_TRIPLE (the prefix of Debian's cross compiler and the name of its tree in
# /usr) and QUORLITH_QEMU_NAME (the qemu-user program of the target); it may set
# QUORLITH_QEMU_CPU (the processor qemu emulates, when the target is older than qemu's
# default) and QUORLITH_DEBIAN_ARCHITECTURE (the package's architecture, when it is not the
# one the processor gives).
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-g++ REQUIRED)

# The C++ runtime is linked into every program, as the native build links it into quorlith:
# then the only library a program loads is the C library, the one dependency whose version
# the package can name from the target's tree (cmake/packaging.cmake). A toolchain file that
# links statically has set its own flags.
if(NOT DEFINED CMAKE_EXE_LINKER_FLAGS_INIT)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
endif()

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
set(qemu_cpu)
if(QUORLITH_QEMU_CPU)
  set(qemu_cpu -cpu ${QUORLITH_QEMU_CPU})
endif()
if(QUORLITH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLITH_QEMU} ${qemu_cpu} -L /usr/${QUORLITH_TARGET_TRIPLE}
      -U LD_PRELOAD
      CACHE STRING "The command that runs a program built for the target")
endif()
