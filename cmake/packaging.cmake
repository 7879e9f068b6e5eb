# The manual pages, installed beside the programs (whose install rules stand with their
# targets), and the .deb package of all three.

install(FILES
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith.1
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith-check.1
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith-import.1
  ${PROJECT_SOURCE_DIR}/docs/man/quorlith-show.1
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
