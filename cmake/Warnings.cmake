# dlv_warnings: the warning flags of the project's own code, as a target. GCC (also the mingw
# cross compiler) and clang take the same flags. Warnings are errors only where DLV_WERROR asks
# (the presets and CI): a packager's plain build with another compiler must still build.
add_library(dlv_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  target_compile_options(dlv_warnings INTERFACE -Wall -Wextra $<$<BOOL:${DLV_WERROR}>:-Werror>)
else()
  message(WARNING "No warning flags known for ${CMAKE_CXX_COMPILER_ID}: building without them")
endif()

# dlv_link_warnings(folder): links dlv_warnings into every library and executable defined in
# that source folder and the folders below it. Called once, after every folder is added, so
# that no target of ours is left without it; imported targets (GoogleTest, Qt) keep their own.
function(dlv_link_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      # The property rather than target_link_libraries: that works whichever signature the
      # target's own folder used, and the flags stay the target's own (not passed on).
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES dlv_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    dlv_link_warnings(${subdir})
  endforeach()
endfunction()
