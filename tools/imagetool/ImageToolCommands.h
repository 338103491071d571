#pragma once
// The subcommands of kr9300e-image and their help texts. Each command returns the exit code.

#include <cstdio>
#include <string>
#include <vector>

#include "imagetool/ImageTool.h"

namespace imagetool {

// args: what follows the subcommand's name.
int RunCreate(const std::vector<std::string>& args, const Console& console);
int RunInfo(const std::vector<std::string>& args, const Console& console);

void PrintUsage(std::FILE* out);
void PrintCreateUsage(std::FILE* out);
void PrintInfoUsage(std::FILE* out);

}  // namespace imagetool
