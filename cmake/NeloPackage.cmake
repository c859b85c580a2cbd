# Installing the program and its Debian package (`make package` in the build
# folder: nelo_VERSION_ARCH.deb). The three programs go to /usr/bin, the
# desktop entry, icon and AppStream entry where the desktops look for them.

include(GNUInstallDirs)

set(NELO_APP_ID io.github.nelo_tools.nelo)
set(NELO_HOMEPAGE "https://github.com/nelo-tools/nelo" CACHE STRING
    "The program's home page, as the package and the software centres show it")
set(NELO_SCREENSHOT_URL
    "https://raw.githubusercontent.com/nelo-tools/nelo/main/docs/screenshot-main.png" CACHE STRING
    "Where the software centres fetch the screenshot (docs/screenshot-main.png)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The nelo developers <nelo@example.org>" CACHE STRING
    "The package's maintainer")

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(gen ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS nelo nelo-cli nelo-simpty RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pkg}/${NELO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/${NELO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${pkg}/${NELO_APP_ID}.metainfo.xml.in ${gen}/${NELO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${gen}/${NELO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants its copyright file and a compressed changelog of its own format
# in the package's documentation folder; the version has no Debian revision,
# so the package is a native one and the file is changelog.gz.
execute_process(COMMAND date -u -R -d "${NELO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE NELO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${pkg}/changelog.Debian.in ${gen}/changelog.Debian @ONLY)
find_program(NELO_GZIP gzip)
if(NELO_GZIP)
    execute_process(COMMAND ${NELO_GZIP} -9 -n -f -k ${gen}/changelog.Debian)
    install(FILES ${gen}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME changelog.gz)
endif()
install(FILES ${pkg}/copyright ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manuals for the people who run the programs, which the manual pages
# name, in Markdown beside the files they link to (pictures, the report's
# schema), uncompressed so that their links hold.
set(NELO_MANUALS technician.md production.md cli.md network-tools.md)
set(manual_files)
foreach(manual IN LISTS NELO_MANUALS)
    set(path ${PROJECT_SOURCE_DIR}/docs/${manual})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    list(APPEND manual_files ${path})
    # A list element must not hold square brackets: the links' are turned
    # into angle brackets first.
    file(READ ${path} text)
    string(REPLACE "[" "<" text "${text}")
    string(REPLACE "]" ">" text "${text}")
    string(REGEX MATCHALL ">\\([A-Za-z0-9_.-]+\\)" links "${text}")
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^>\\((.*)\\)$" "\\1" linked "${link}")
        list(APPEND manual_files ${PROJECT_SOURCE_DIR}/docs/${linked})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES manual_files)
install(FILES ${manual_files} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nelo)
set(CPACK_PACKAGE_VENDOR "The nelo developers")
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NELO_HOMEPAGE}")
# The libraries the programs link come from dpkg-shlibdeps; the Qt plug-ins
# they load at run time it cannot see: the database drivers of the production
# records, the SVG image and icon plug-ins, and the serial port (linked, named
# anyway so that no one drops it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5sql5-sqlite, libqt5sql5-psql, libqt5svg5, libqt5serialport5")
# The summary, then paragraphs; CPack indents them as Debian's control file wants.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programming tool for DALI LED drivers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "nelo reads and programs DALI-controlled LED drivers of the R3C, R2C and R1C
families through a DALI interface tool on a serial port or behind a serial
device server: the driver's own settings, the standard DALI settings, the
DALI-2 memory banks, the lighting profiles and the firmware.

The package holds the windowed program (nelo), its command-line companion for
service scripts and production lines with a records database (nelo-cli), and
a simulated interface tool and driver on a pseudo-terminal for training and
for trying scripts without hardware (nelo-simpty).

To open serial ports a user must be in the dialout group; the package adds no
one to it.")
include(CPack)
