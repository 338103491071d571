# The Debian package, built by cpack from the install rules of cmake/Install.cmake with the
# prefix /usr (so the udev rule lands in /usr/lib/udev/rules.d):
#   cmake --build build && (cd build && cpack)      -> build/download-varro_<version>_<arch>.deb
# Its dependencies come from the shared libraries the programs link (dpkg-shlibdeps, from
# dpkg-dev). The maintainer scripts in resource/debian reload udev where it runs.

set(DLV_PACKAGE_NAME "download-varro")
set(DLV_PACKAGE_RELEASE 1)
set(DLV_PACKAGE_VERSION "${PROJECT_VERSION}-${DLV_PACKAGE_RELEASE}")
set(DLV_PACKAGE_MAINTAINER "DownLoad_Varro developers <maintainers@downloadvarro.invalid>"
    CACHE STRING "The package's Maintainer field: name <address>")

# Debian wants the changelog compressed as gzip -9n makes it (no name, no time stamp); only the
# package gets it, not a plain `cmake --install`.
set(_dlv_changelog "${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian")
configure_file("${PROJECT_SOURCE_DIR}/resource/debian/changelog.in" "${_dlv_changelog}" @ONLY)
execute_process(COMMAND gzip -9n --force --keep "${_dlv_changelog}" RESULT_VARIABLE _dlv_gzip)
if(NOT _dlv_gzip EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${_dlv_changelog}")
endif()
install(FILES "${_dlv_changelog}.gz" DESTINATION "${DLV_DOC_DIR}" COMPONENT debian
        EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${DLV_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of the default component and the Debian-only files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${DLV_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${DLV_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DLV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin (not a dependency of Qt's libraries) and a font with
# Chinese glyphs for its texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
# cpack indents the lines after the first and writes an empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "firmware upgrade tool for the KR9300E USB data card
DownLoad_Varro finds a KR9300E USB data card on its serial ports, reads its
hardware version, checks the matching firmware image and streams it to the
card, in a small window with a percentage bar.

The package also holds kr9300e-upgrade, the same upgrade on a terminal, over
SSH, from a script or card after card; kr9300e-image, which builds and checks
firmware images; and a udev rule that gives the user at the seat access to the
card's ports and keeps ModemManager away from them.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/resource/debian/postinst;${PROJECT_SOURCE_DIR}/resource/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
