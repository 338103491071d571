// kr9300e-image: builds and inspects KR9300E firmware images.

#include <cstdio>
#include <string>
#include <vector>

#include "imagetool/ImageTool.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    return imagetool::RunImageTool(args, {stdout, stderr});
}
