# The manual pages, the documentation and the example board, installed beside the programs
# (whose install rules stand with their targets), and the package of it all: a .deb for
# Linux (amd64, arm64 or armhf, as the build's target is), a .zip for Windows. Debian keeps
# manual pages and changelogs compressed, so they are installed gzipped (without a time
# stamp, so that two builds of one source give the same package).

set(QUORLITH_MANUAL_PAGES quorlith quorlith-check quorlith-import quorlith-show)
set(QUORLITH_DOC_DIR share/doc/quorlith)

if(WIN32)
  # The .zip: bin/ with the programs, the manual pages as plain text, the README and the
  # example board.
  find_program(QUORLITH_GROFF groff)
  if(QUORLITH_GROFF)
    set(rendered)
    foreach(page IN LISTS QUORLITH_MANUAL_PAGES)
      set(text ${PROJECT_BINARY_DIR}/manual/${page}.txt)
      add_custom_command(
        OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manual
        COMMAND ${CMAKE_COMMAND} -DGROFF=${QUORLITH_GROFF}
                -DPAGE=${PROJECT_SOURCE_DIR}/docs/man/${page}.1 -DOUTPUT=${text}
                -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
                ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
        VERBATIM)
      list(APPEND rendered ${text})
    endforeach()
    add_custom_target(quorlith_manual_text ALL DEPENDS ${rendered})
    install(FILES ${rendered} DESTINATION manual)
  else()
    message(WARNING "groff was not found, so the Windows package has no manual pages "
                    "(Debian: apt-get install groff-base)")
  endif()
  # The README in CR LF, as the rendered pages are; the example board's files are DOS text
  # already and go in byte for byte.
  set(readme ${PROJECT_BINARY_DIR}/windows/README.md)
  add_custom_command(
    OUTPUT ${readme}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${readme}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    VERBATIM)
  add_custom_target(quorlith_windows_readme ALL DEPENDS ${readme})
  install(FILES ${readme} DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/bbs/ DESTINATION example-board
          PATTERN .gitattributes EXCLUDE)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quorlith-${PROJECT_VERSION}-windows-x86_64)
else()
  set(QUORLITH_DOC_DIR share/doc/quorlith)

  find_program(QUORLITH_GZIP gzip)
  set(compressed_pages)
  foreach(page IN LISTS QUORLITH_MANUAL_PAGES)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
    if(QUORLITH_GZIP)
      set(target ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
      add_custom_command(OUTPUT ${target}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                         COMMAND ${QUORLITH_GZIP} -9nc ${source} > ${target}
                         DEPENDS ${source} VERBATIM)
      list(APPEND compressed_pages ${target})
    else()
      list(APPEND compressed_pages ${source})
    endif()
  endforeach()
  if(QUORLITH_GZIP)
    set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
    add_custom_command(OUTPUT ${changelog}
                       COMMAND ${QUORLITH_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                               > ${changelog}
                       DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
    add_custom_target(quorlith_documents ALL DEPENDS ${compressed_pages} ${changelog})
    install(FILES ${changelog} DESTINATION ${QUORLITH_DOC_DIR})
  endif()
  install(FILES ${compressed_pages} DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${QUORLITH_DOC_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/bbs DESTINATION ${QUORLITH_DOC_DIR}/examples
          PATTERN .gitattributes EXCLUDE)
  # Executable where the docs' crontab line starts it: share/quorlith/ under the prefix.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/hooks/fresh-screens.sh
          DESTINATION share/quorlith)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME quorlith)
set(CPACK_PACKAGE_VENDOR "Nimbrel Software")
set(CPACK_PACKAGE_CONTACT "Orrin Vale <orrin.vale@nimbrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fortune display files for a bulletin board system")
# Lines of the long description stay under 80 columns, as Debian's tools want them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "quorlith picks one fortune at random and writes it into the ANSI, plain,
banner and pipe-code display files of a bulletin board. quorlith-check tells
what a run in a board directory will do, quorlith-import converts Unix
fortune files, and quorlith-show shows a display file as a caller sees it.")
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross build names the target's Debian architecture itself; dpkg would give the host's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
endif()
find_program(QUORLITH_DPKG_SHLIBDEPS dpkg-shlibdeps)
# dpkg-shlibdeps reads the host's package database, which knows no target libraries.
if(QUORLITH_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
