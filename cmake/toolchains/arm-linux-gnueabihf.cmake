# Linux on 32-bit ARM with hardware floating point (a Raspberry Pi with the 32-bit system), with
# Debian's cross compiler (package g++-arm-linux-gnueabihf) and, to run the tests, qemu-user.
# The target's C library is the one Debian's cross packages put in /usr/arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORLITH_TARGET_TRIPLE arm-linux-gnueabihf)
set(QUORLITH_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
