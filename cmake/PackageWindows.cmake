# The download for Windows users, a zip built by cpack from the install rules below:
#   cmake --build --preset windows && (cd build-windows && cpack)
#     -> build-windows/DownLoad_Varro-1.0.0.1-windows-x64.zip, holding
#   DownLoad_Varro-1.0.0.1-windows-x64/
#     DownLoad_Varro.exe             the tool: its four files go beside it
#     DownLoad_Varro_station.exe     up to eight cards at once, each by kr9300e-upgrade.exe
#     kr9300e-upgrade.exe            the same upgrade in a command prompt; reads the same files
#     kr9300e-image.exe              checks (and builds) images without a card
#     README.txt                     where the files go, what the messages mean (中文, English)
#     demo/DownLoad_Varro_demo.exe   the window's demo on a simulated card, and
#     demo/kr9300e-upgrade_demo.exe  the command line's,
#     demo/DownLoad_Varro_station_demo.exe  the station window's on eight simulated cards,
#                                    with their sample files:
#     demo/sumsang.cfg, hynix.cfg, datafile_s, datafile_h
#     demo/old-image/                the same files, the images dated 2005-06-19 (--old-image)
# Each program is a single static exe. Only this component goes into the zip, whatever else
# the tree installs.
set(_dlv_component windows_zip)
set(_dlv_demo_dir ${PROJECT_BINARY_DIR}/tools/demo)
set(_dlv_sample_files sumsang.cfg hynix.cfg datafile_s datafile_h)

install(TARGETS DownLoad_Varro DownLoad_Varro_station kr9300e-upgrade kr9300e-image
        RUNTIME DESTINATION .
        COMPONENT ${_dlv_component})
install(TARGETS DownLoad_Varro_demo kr9300e-upgrade_demo DownLoad_Varro_station_demo
        RUNTIME DESTINATION demo
        COMPONENT ${_dlv_component})
foreach(_dlv_folder . ${DLV_DEMO_OLD_IMAGE_FOLDER})
  list(TRANSFORM _dlv_sample_files PREPEND ${_dlv_demo_dir}/${_dlv_folder}/
       OUTPUT_VARIABLE _dlv_files)
  install(FILES ${_dlv_files} DESTINATION demo/${_dlv_folder} COMPONENT ${_dlv_component})
endforeach()
# CR LF, and the byte-order mark of the source, so that Notepad shows the Chinese right.
configure_file(${PROJECT_SOURCE_DIR}/resource/windows/README.txt
               ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION .
        COMPONENT ${_dlv_component})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME DownLoad_Varro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME DownLoad_Varro-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${_dlv_component})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)  # the build keeps its debugging information; the zip does not
include(CPack)
