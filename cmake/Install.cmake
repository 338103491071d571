# Installation layout. The program looks for sumsang.cfg, hynix.cfg, datafile_s and datafile_h
# in its own folder, so it gets a folder of its own, with a link on the PATH; the command-line
# front end reads the same files the same way, so it lives in the same folder:
#   <prefix>/libexec/DownLoad_Varro/DownLoad_Varro      the program; its four files go beside it
#   <prefix>/libexec/DownLoad_Varro/kr9300e-upgrade     (tools/upgrade)
#   <prefix>/libexec/DownLoad_Varro/DownLoad_Varro_station  eight cards at once, each by kr9300e-upgrade
#   <prefix>/bin/DownLoad_Varro -> ../libexec/DownLoad_Varro/DownLoad_Varro
#   <prefix>/bin/kr9300e-upgrade -> ../libexec/DownLoad_Varro/kr9300e-upgrade
#   <prefix>/bin/DownLoad_Varro_station -> ../libexec/DownLoad_Varro/DownLoad_Varro_station
#   <prefix>/bin/kr9300e-image                           (tools/imagetool)
#   <prefix>/share/applications/{DownLoad_Varro,DownLoad_Varro_station}.desktop
#   <prefix>/share/icons/hicolor/{16x16,...,256x256}/apps/DownLoad_Varro.png
#   <prefix>/share/icons/hicolor/scalable/apps/DownLoad_Varro.svg
#   <prefix>/share/metainfo/com.tessil.DownLoad_Varro.metainfo.xml
#   <prefix>/share/doc/download-varro/{linux.md,window.png,station-window-qt.png,copyright}
#   <DLV_UDEV_RULES_DIR>/70-kr9300e.rules
# The documentation folder has the Debian package's name (cmake/Package.cmake), where Debian
# looks for the copyright file.

set(DLV_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule goes: relative to the install prefix, or absolute (/etc/udev/rules.d)")
set(DLV_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/DownLoad_Varro")

set(DLV_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/download-varro")
set(DLV_ICON_SIZES 16 32 48 64 128 256)

# kr9300e-upgrade --list names the installed linux.md: its place from the program's folder, and
# the configured prefix's for when that is not found.
set(_dlv_full_program_dir "${DLV_PROGRAM_DIR}")
set(_dlv_full_doc_dir "${DLV_DOC_DIR}")
foreach(_dlv_var _dlv_full_program_dir _dlv_full_doc_dir)
  if(NOT IS_ABSOLUTE "${${_dlv_var}}")
    set(${_dlv_var} "${CMAKE_INSTALL_PREFIX}/${${_dlv_var}}")
  endif()
endforeach()
file(RELATIVE_PATH _dlv_doc_from_program "${_dlv_full_program_dir}" "${_dlv_full_doc_dir}")
target_compile_definitions(dlv_upgrade PRIVATE
  DLV_DOC_FROM_PROGRAM_DIR="${_dlv_doc_from_program}"
  DLV_INSTALLED_LINUX_DOC="${_dlv_full_doc_dir}/linux.md")

set(DLV_LINKED_PROGRAMS DownLoad_Varro kr9300e-upgrade DownLoad_Varro_station)
install(TARGETS ${DLV_LINKED_PROGRAMS} RUNTIME DESTINATION "${DLV_PROGRAM_DIR}")

foreach(size IN LISTS DLV_ICON_SIZES)
  install(FILES "${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME DownLoad_Varro.png)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.desktop"
              "${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro_station.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/resource/com.tessil.DownLoad_Varro.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${PROJECT_SOURCE_DIR}/resource/70-kr9300e.rules"
        DESTINATION "${DLV_UDEV_RULES_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/linux.md" "${PROJECT_SOURCE_DIR}/docs/window.png"
              "${PROJECT_SOURCE_DIR}/docs/station-window-qt.png"
              "${PROJECT_SOURCE_DIR}/resource/debian/copyright"
        DESTINATION "${DLV_DOC_DIR}")

# The links in bin are made at install time, relative, so that they hold under DESTDIR and for
# `cmake --install --prefix`. The folders are taken as they are when absolute.
set(_dlv_install_code [=[
  set(_dlv_bin "@CMAKE_INSTALL_BINDIR@")
  set(_dlv_programs "@DLV_PROGRAM_DIR@")
  set(_dlv_rules "@DLV_UDEV_RULES_DIR@")
  foreach(_dlv_var _dlv_bin _dlv_programs _dlv_rules)
    if(NOT IS_ABSOLUTE "${${_dlv_var}}")
      set(${_dlv_var} "${CMAKE_INSTALL_PREFIX}/${${_dlv_var}}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${_dlv_bin}")
  foreach(_dlv_name @DLV_LINKED_PROGRAMS@)
    file(RELATIVE_PATH _dlv_target "${_dlv_bin}" "${_dlv_programs}/${_dlv_name}")
    set(_dlv_link "$ENV{DESTDIR}${_dlv_bin}/${_dlv_name}")
    message(STATUS "Installing: ${_dlv_link} -> ${_dlv_target}")
    file(CREATE_LINK "${_dlv_target}" "${_dlv_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_dlv_link}")
  endforeach()

  set(_dlv_udev_dirs /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d
      /usr/lib/udev/rules.d /lib/udev/rules.d)
  # Read without the policies of the project: no IN_LIST here.
  list(FIND _dlv_udev_dirs "${_dlv_rules}" _dlv_read_by_udev)
  if(_dlv_read_by_udev EQUAL -1)
    message(STATUS "Note: udev reads no rules from ${_dlv_rules}; copy 70-kr9300e.rules to "
                   "/etc/udev/rules.d or set DLV_UDEV_RULES_DIR (see docs/linux.md)")
  endif()
]=])
string(CONFIGURE "${_dlv_install_code}" _dlv_install_code @ONLY)
install(CODE "${_dlv_install_code}")
