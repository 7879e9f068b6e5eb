# Windows on x86-64 with Debian's MinGW-w64 cross compiler (packages g++-mingw-w64-x86-64 and,
# to run the tests, wine and wine64). The POSIX thread model of the compiler is used, so the
# whole C++ standard library (std::thread included) is there; the programs link it in whole.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QUORLITH_TARGET_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-gcc-posix ${QUORLITH_TARGET_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-g++-posix ${QUORLITH_TARGET_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUORLITH_TARGET_TRIPLE}-windres)

# Libraries and headers come from the target's own tree only; programs from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORLITH_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Built programs and tests run under wine, through scripts/wine-run.sh, which starts a run
# again only when wine itself could not start it; the wine prefix and its server are the
# caller's (scripts/cross-test.sh makes both).
find_program(QUORLITH_WINE NAMES wine wine64)
if(QUORLITH_WINE)
  get_filename_component(quorlith_source "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${quorlith_source}/scripts/wine-run.sh;${QUORLITH_WINE}"
      CACHE STRING "The command that runs a program built for the target")
endif()
