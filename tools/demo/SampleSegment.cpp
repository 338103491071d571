// demo-sample-segment: writes the data of one sample image segment, for the build to hand to
// kr9300e-image create. The bytes are pseudo-random but the same on every build, and include
// the frame's flag and escape bytes so that the link stuffs them.
//
// Usage: demo-sample-segment SIZE SEED FILE

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagetool/ImageBuilder.h"
#include "platform/Platform.h"

namespace {

constexpr unsigned long kMaxSize = 64ul << 20;

bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return *text != '\0' && *text != '-' && errno == 0 && *end == '\0' && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    unsigned long size = 0, seed = 0;
    if (args.size() != 3 || !ParseNumber(args[0].c_str(), kMaxSize, size) ||
        !ParseNumber(args[1].c_str(), UINT32_MAX, seed)) {
        std::fprintf(stderr, "usage: demo-sample-segment SIZE SEED FILE (SIZE up to %lu)\n",
                     kMaxSize);
        return 2;
    }
    std::string error;
    if (!imagetool::WriteFile(args[2], imagetool::SampleBytes(size, uint32_t(seed)), error)) {
        std::fprintf(stderr, "demo-sample-segment: cannot write %s: %s\n", args[2].c_str(),
                     error.c_str());
        return 1;
    }
    return 0;
}
