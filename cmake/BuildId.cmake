# Writes OUT, a header naming the commit the sources were built from, and rewrites it only when
# that changes, so that a build of the same tree compiles nothing again.
#   cmake -DSOURCE_DIR=... -DOUT=... -P BuildId.cmake
find_package(Git QUIET)
set(commit "")
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
    OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(commit "")
  endif()
endif()
if(commit STREQUAL "")
  set(commit "unknown commit")
endif()

set(content "#pragma once\n// Generated at build time by cmake/BuildId.cmake.\ninline constexpr char kBuildCommit[] = \"${commit}\";\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
