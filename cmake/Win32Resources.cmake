# The Windows programs' resources: resource/DownLoad_Varro.rc (icon 128, the manifest, the version
# block) with the dialog templates and string 101 that dlv-rcgen (tools/rcgen) writes from
# src/ui's templates into DLV_RESOURCE_GEN_DIR.
set(DLV_RESOURCE_GEN_DIR ${PROJECT_BINARY_DIR}/generated/resource)

# dlv_win32_resources(TARGET [DEMO|STATION]): compiles the resources into TARGET; DEMO names the
# demo in the version block, STATION the station.
function(dlv_win32_resources target)
  cmake_parse_arguments(R "DEMO;STATION" "" "" ${ARGN})
  set(rc ${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.rc)
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${DLV_RESOURCE_GEN_DIR}>
    $<$<COMPILE_LANGUAGE:RC>:${PROJECT_SOURCE_DIR}/resource>)
  if(R_DEMO)
    target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:DLV_DEMO>)
  elseif(R_STATION)
    target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:DLV_STATION>)
  endif()
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
    "${DLV_RESOURCE_GEN_DIR}/DownLoad_Varro_dialogs.rc;${DLV_RESOURCE_GEN_DIR}/resource.h;${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.ico;${PROJECT_SOURCE_DIR}/resource/DownLoad_Varro.manifest")
  add_dependencies(${target} dlv_windows_resources)
endfunction()
