# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of it: the
# programs under names that stay clear of others on a PATH (the build keeps bin/viewer and
# bin/appgen, which the tests run), stripped; their manual pages and the changelog compressed
# as Debian wants them; the README with its pictures; the machine-readable copyright file.
include(GNUInstallDirs)

set(ZULK_MAINTAINER "ZULK release tools developers <zulk@example.org>"
    CACHE STRING "The Debian package's maintainer, name and address")

install(PROGRAMS $<TARGET_FILE:viewer> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zulk-viewer)
install(PROGRAMS $<TARGET_FILE:appgen> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zulk-appgen)
install(PROGRAMS $<TARGET_FILE:ansishot> DESTINATION ${CMAKE_INSTALL_BINDIR})

# install(PROGRAMS) leaves stripping to us: `cmake --install --strip`, and CPack with
# CPACK_STRIP_FILES, ask for it through CMAKE_INSTALL_DO_STRIP. The debug information stays in
# the build's own binaries.
find_program(ZULK_STRIP NAMES strip REQUIRED)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program zulk-viewer zulk-appgen ansishot)
      execute_process(COMMAND \"${ZULK_STRIP}\" --strip-unneeded --remove-section=.comment
                              --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Manual pages and the changelog, compressed as Debian policy asks (gzip -9n: no name, no time,
# so the package is reproducible).
set(zulk_compressed "")
foreach(source man/zulk-viewer.1 man/zulk-appgen.1 man/ansishot.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(gz ${CMAKE_BINARY_DIR}/release/${name}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/release
    COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/${source}' > '${gz}'"
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND zulk_compressed ${gz})
endforeach()
add_custom_target(release_files ALL DEPENDS ${zulk_compressed})
list(POP_BACK zulk_compressed changelog_gz)
install(FILES ${zulk_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${changelog_gz} packaging/copyright README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/title.png docs/sample.png docs/closing.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME zulk)
set(CPACK_PACKAGE_VENDOR "ZULK")
set(CPACK_PACKAGE_CONTACT "${ZULK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "ANSI-art viewer and application generator of the ZULK art group")
# The long description: CPack puts the summary above it and a space before each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zulk-viewer lists and shows ANSI-art files and ZIP art packs in the terminal or
in a window, with its own ANSI interpreter, paging pause, delay levels, an
80x50 mode and a monochrome mode. zulk-appgen takes an application to the
group through a VGA title and a full-screen form, and writes it as an
ANSI-art file. ansishot draws ANSI art as PNG pictures with the viewer's own
renderer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
