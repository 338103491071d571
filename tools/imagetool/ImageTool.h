#pragma once
// kr9300e-image's command line, callable in-process: by the program's main and by the fuzz
// target that drives it. What it prints goes to the two streams given.

#include <cstdio>
#include <string>
#include <vector>

namespace imagetool {

inline constexpr int kExitOk = 0;
// info: validation would reject the image, or it is no file the tool reads;
// create: a segment file cannot be read, or the image cannot be written.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Console {
    std::FILE* out;
    std::FILE* err;
};

// args: what follows the program's name. Returns the exit code.
int RunImageTool(const std::vector<std::string>& args, const Console& console);

}  // namespace imagetool
