# Writes OUT, the source that defines what src/control/BuildId.h declares: the commit the
# sources were built from and the build type. It rewrites the file only when that changes, so
# that a build of the same tree compiles nothing again.
#   cmake -DSOURCE_DIR=... -DBUILD_TYPE=... -DOUT=... -P BuildId.cmake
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

if("${BUILD_TYPE}" STREQUAL "")
  set(BUILD_TYPE "no build type")
endif()

set(content "// Generated at build time by cmake/BuildId.cmake.\n#include \"control/BuildId.h\"\n\nconst char kBuildCommit[] = \"${commit}\";\nconst char kBuildType[] = \"${BUILD_TYPE}\";\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
