# Linux on 64-bit ARM (a Raspberry Pi 3, 4 or 5 with a 64-bit system), with Debian's cross
# compiler (package g++-aarch64-linux-gnu) and, to run the tests, qemu-user. The target's C
# library is the one Debian's cross packages put in /usr/aarch64-linux-gnu. The programs are
# linked statically: a run then spends no time in the dynamic loader (about a quarter of a
# short run), and the package runs on a 64-bit system whatever its C library's version.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORLITH_TARGET_TRIPLE aarch64-linux-gnu)
set(QUORLITH_QEMU_NAME qemu-aarch64)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
