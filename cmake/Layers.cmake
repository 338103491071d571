# dlv_layer_library(NAME SOURCES ... [DEPS ...] [DIR folder] [PREFIX name])
#
# A static library whose headers are included as "PREFIX/Header.h" by its own sources and by
# whatever links it, and by nothing else. Its include root in the build tree holds one link,
# PREFIX -> DIR, so a layer that includes a header of a layer it does not build on fails to
# compile. DIR is the folder of the headers (default: the current source folder); PREFIX
# defaults to DIR's name. DEPS are what the layer builds on; whoever links it gets them too.
function(dlv_layer_library name)
  cmake_parse_arguments(L "" "DIR;PREFIX" "SOURCES;DEPS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dlv_layer_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  set(where)
  if(L_DIR)
    list(APPEND where DIR ${L_DIR})
  endif()
  if(L_PREFIX)
    list(APPEND where PREFIX ${L_PREFIX})
  endif()
  dlv_layer_root(${name} ${where})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

# dlv_layer_root(TARGET [DIR folder] [PREFIX name]): gives a target made elsewhere (a Qt
# library, say) the same kind of include root of its own.
function(dlv_layer_root name)
  cmake_parse_arguments(L "" "DIR;PREFIX" "" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(L_DIR ${L_DIR} ABSOLUTE)
  if(NOT L_PREFIX)
    get_filename_component(L_PREFIX ${L_DIR} NAME)
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${L_DIR} ${root}/${L_PREFIX} SYMBOLIC)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
