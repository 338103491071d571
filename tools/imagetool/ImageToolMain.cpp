// kr9300e-image: builds and inspects KR9300E firmware images.

#include <cstdio>
#include <string>
#include <vector>

#include "ImageTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return imagetool::RunImageTool(args, {stdout, stderr});
}
