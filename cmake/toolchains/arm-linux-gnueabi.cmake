# Linux on every 32-bit ARM board, ARMv6 (Raspberry Pi 1 and Zero) as well as ARMv7 and ARMv8,
# with Debian's cross compiler for its armel port (package g++-arm-linux-gnueabi), which targets
# ARMv5TE with floating point in software. The programs are linked statically: a Raspberry Pi
# runs them whatever C library and processor its 32-bit system was built for. The same programs
# go into two packages: armhf for Raspberry Pi OS, armel for Debian itself on a Pi 1 or Zero,
# whose dpkg takes only its own architecture's packages. The tests run under qemu-user as an
# ARM1176, the Pi 1's processor.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORLITH_TARGET_TRIPLE arm-linux-gnueabi)
set(QUORLITH_QEMU_NAME qemu-arm)
set(QUORLITH_QEMU_CPU arm1176)
set(QUORLITH_DEBIAN_ARCHITECTURE armhf)
set(QUORLITH_DEBIAN_ALSO_ARCHITECTURES armel)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
