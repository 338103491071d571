#pragma once
// The subcommands of kr9300e-image. Each returns the process exit code.

#include <cstdio>

namespace imagetool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRejected = 1;  // info: validation would reject; create: cannot write
inline constexpr int kExitUsage = 2;

// args: what follows the subcommand's name.
int RunCreate(int argc, char** argv);
int RunInfo(int argc, char** argv);
void PrintUsage(FILE* out);

}  // namespace imagetool
