# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in the build tree makes
# velm_<version>_<arch>.deb with the programs in /usr/bin, their catalogue in
# /usr/share/velm (where the programs look for it, ../share/velm from their
# own directory), the manual pages, and in /usr/share/doc/velm the licence as
# copyright file and a Debian-format changelog.
#
# What only the package needs (the copyright file, the changelog and the
# lintian overrides) is the install component `debian`, left out of a plain
# `cmake --install`.
#
# The package is the top-level project's: velm taken in by another project
# with add_subdirectory leaves that project's packaging alone.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(VELM_PACKAGE_MAINTAINER "The velm authors <velm@example.org>"
    CACHE STRING "The package's maintainer, as Name <address>")

find_program(VELM_DPKG dpkg)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(velm_deb_arch arm64)
elseif(VELM_DPKG)
  execute_process(COMMAND ${VELM_DPKG} --print-architecture
                  OUTPUT_VARIABLE velm_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(velm_deb_arch ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(velm_doc ${CMAKE_INSTALL_DATADIR}/doc/velm)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${velm_doc} RENAME copyright
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velm
        COMPONENT debian EXCLUDE_FROM_ALL)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in changelog @ONLY)
if(VELM_GZIP)
  add_custom_command(OUTPUT changelog.gz
    COMMAND ${VELM_GZIP} -9n -c changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${velm_doc}
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME velm)
set(CPACK_PACKAGE_VENDOR "The velm authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "linear systems by Gauss-Jordan elimination in single precision")
set(CPACK_PACKAGE_DESCRIPTION [[
Four small programs that solve systems of linear equations by Gauss-Jordan
elimination with full pivoting in single precision, and print what they
find as fixed-layout reports.

velm5 and velm5-24 solve the Hilbert systems of orders 2 to 32 (or 24),
whose exact solution is all ones, and show how quickly rounding error grows
with the order of these badly conditioned systems. velm3 and velm4 ask for
a system of up to eight equations at the keyboard, or read the answers from
a file, and print the system and its solution; velm4 takes up to three
right-hand sides at once, or prints the inverse matrix.]])
set(CPACK_PACKAGE_CONTACT ${VELM_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_FILE_NAME velm_${PROJECT_VERSION}_${velm_deb_arch}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${velm_deb_arch})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Statically linked programs depend on no shared library; a dynamically
# linked build (VELM_STATIC=OFF) takes its dependencies from dpkg-shlibdeps.
if(NOT VELM_STATIC OR VELM_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(VELM_PACKAGE_FILE ${PROJECT_BINARY_DIR}/package/${CPACK_DEBIAN_FILE_NAME})
include(CPack)
