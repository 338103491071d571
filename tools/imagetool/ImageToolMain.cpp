// kr9300e-image: builds and inspects KR9300E firmware images.

#include <cstdio>
#include <cstring>

#include "ImageToolCommands.h"

int main(int argc, char** argv) {
    using namespace imagetool;
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
        std::strcmp(command, "help") == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (std::strcmp(command, "create") == 0) return RunCreate(argc - 2, argv + 2);
    if (std::strcmp(command, "info") == 0) return RunInfo(argc - 2, argv + 2);
    std::fprintf(stderr, "kr9300e-image: unknown command '%s'\n", command);
    PrintUsage(stderr);
    return kExitUsage;
}
