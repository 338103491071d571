# Windows x64 from Debian with mingw-w64. The -posix thread model gives std::thread and
# std::mutex; -static makes every exe one file that needs only the system's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GoogleTest built with this toolchain by scripts/build-gtest-mingw.sh.
get_filename_component(_dlv_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(DLV_MINGW_GTEST_PREFIX "${_dlv_source_dir}/build-deps/googletest-mingw-w64"
    CACHE PATH "GoogleTest built for mingw-w64")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${DLV_MINGW_GTEST_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test exes run under Wine, in a prefix of the build's own (never the home folder).
set(DLV_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "The Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${_dlv_source_dir}/scripts/wine-run.sh;${DLV_WINEPREFIX}")
