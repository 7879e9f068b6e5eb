# The sysop's kit: quorlith-check and quorlith-import, the manual pages, and the rules that
# install them beside quorlith and package all three as a .deb.

target_sources(quorlith_core PRIVATE
  ${PROJECT_SOURCE_DIR}/src/services/kit_platform.cpp
  ${PROJECT_SOURCE_DIR}/src/tools/report_text.cpp
  ${PROJECT_SOURCE_DIR}/src/tools/directory_check.cpp
  ${PROJECT_SOURCE_DIR}/src/tools/fortune_import.cpp
)

add_executable(quorlith-check ${PROJECT_SOURCE_DIR}/src/tools/check_main.cpp)
target_link_libraries(quorlith-check PRIVATE quorlith_core)
add_executable(quorlith-import ${PROJECT_SOURCE_DIR}/src/tools/import_main.cpp)
target_link_libraries(quorlith-import PRIVATE quorlith_core)

install(TARGETS quorlith-check quorlith-import RUNTIME DESTINATION bin)
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith.1
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith-check.1
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith-import.1
  DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlith)
set(CPACK_PACKAGE_VENDOR "Nimbrel Software")
set(CPACK_PACKAGE_CONTACT "Orrin Vale <orrin.vale@nimbrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fortune display files for a bulletin board system")
set(CPACK_PACKAGE_DESCRIPTION
    "quorlith picks one fortune at random and writes it into the ANSI, plain, banner and \
pipe-code display files of a bulletin board; quorlith-check tells what a run in a board \
directory will do, and quorlith-import converts Unix fortune files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
find_program(QUORLITH_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORLITH_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
