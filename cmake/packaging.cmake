# The manual pages, the documentation and the example board, installed beside the programs
# (whose install rules stand with their targets), and the package of it all: a .deb for
# Linux (amd64, arm64, or armhf and armel, as the build's target is), a .zip for Windows. Debian keeps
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
  # The Windows sysop's guide is the zip's README, in CR LF as the rendered pages are, and
  # named .txt so that a double click opens it; the example board's files are DOS text
  # already and go in byte for byte.
  set(readme ${PROJECT_BINARY_DIR}/windows/README.txt)
  add_custom_command(
    OUTPUT ${readme}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/windows.md -DOUTPUT=${readme}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows.md ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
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
    install(FILES ${changelog} DESTINATION ${QUORLITH_DOC_DIR})
  endif()
  # Everything the install takes from the build tree besides the programs, under one name
  # that exists with or without gzip: scripts/run-example.sh builds it, so that
  # `cmake --install` works after the quick start.
  add_custom_target(quorlith_documents ALL DEPENDS ${compressed_pages} ${changelog})
  install(FILES ${compressed_pages} DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${QUORLITH_DOC_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/bbs ${PROJECT_SOURCE_DIR}/examples/systemd
          DESTINATION ${QUORLITH_DOC_DIR}/examples PATTERN .gitattributes EXCLUDE)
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
# A toolchain file may name it (the ARMv6 build is the armhf package).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(QUORLITH_DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORLITH_DEBIAN_ARCHITECTURE})
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
endif()
# The architectures whose packages scripts/package.sh makes from this one build: the target's
# own (empty for a native build, whose architecture dpkg gives), and any a toolchain file adds
# for the same programs.
file(WRITE ${PROJECT_BINARY_DIR}/package-architectures
     "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} ${QUORLITH_DEBIAN_ALSO_ARCHITECTURES}\n")
# The dependencies, with the least versions the programs need, are read by dpkg-shlibdeps
# from the libraries they load: the host's, or those of the cross tree in /usr/<target>,
# which Debian's cross packages describe in the host's package database. A program linked
# statically loads no library and depends on nothing.
set(QUORLITH_PROGRAMS quorlith quorlith-check quorlith-import quorlith-show)
find_program(QUORLITH_DPKG_SHLIBDEPS dpkg-shlibdeps)
separate_arguments(link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
if(WIN32)
  # The .zip names no dependencies: each .exe carries its runtime.
elseif("-static" IN_LIST link_flags)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/static.lintian-overrides
          DESTINATION share/lintian/overrides RENAME quorlith)
elseif(QUORLITH_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(QUORLITH_DPKG_SHLIBDEPS)
  # The cross packages' descriptions name the target's architecture ("libc6:arm64"), which
  # a package of that architecture does not write: cpack runs dpkg-shlibdeps here, on the
  # programs of the build tree, and drops it.
  set(programs)
  foreach(program IN LISTS QUORLITH_PROGRAMS)
    list(APPEND programs ${PROJECT_BINARY_DIR}/${program})
  endforeach()
  list(JOIN programs " " programs)
  set(work ${PROJECT_BINARY_DIR}/shlibdeps)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_target_depends.cmake)
  file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [==[
# Made by cmake/packaging.cmake: the package's dependencies, read from the cross tree.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(WRITE "@work@/debian/control" "Source: quorlith\n\nPackage: quorlith\nArchitecture: any\n")
  separate_arguments(programs UNIX_COMMAND "@programs@")
  execute_process(
    COMMAND "@QUORLITH_DPKG_SHLIBDEPS@" -O "-l/usr/@QUORLITH_TARGET_TRIPLE@/lib" ${programs}
    WORKING_DIRECTORY "@work@" OUTPUT_VARIABLE found RESULT_VARIABLE failed ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT found MATCHES "^shlibs:Depends=.")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of the programs: ${found}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
  string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" found "${found}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
endif()
]==] @ONLY)
else()
  message(WARNING "dpkg-shlibdeps was not found (Debian: apt-get install dpkg-dev), so the "
                  "package names its dependencies without versions")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
