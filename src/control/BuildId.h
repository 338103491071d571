#pragma once
// What the program was built from, for the trace header; the build writes the definitions.

// The commit as `git describe` names it; "unknown commit" outside a git tree.
extern const char kBuildCommit[];
// The build type (RelWithDebInfo, Debug, ...).
extern const char kBuildType[];
