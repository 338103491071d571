// demo-sample-segment: writes the data of one sample image segment, for the build to hand to
// kr9300e-image create. The bytes are pseudo-random but the same on every build, and include
// the frame's flag and escape bytes so that the link stuffs them.
//
// Usage: demo-sample-segment SIZE SEED FILE

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagetool/ImageBuilder.h"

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
    unsigned long size = 0, seed = 0;
    if (argc != 4 || !ParseNumber(argv[1], kMaxSize, size) ||
        !ParseNumber(argv[2], UINT32_MAX, seed)) {
        std::fprintf(stderr, "usage: demo-sample-segment SIZE SEED FILE (SIZE up to %lu)\n",
                     kMaxSize);
        return 2;
    }
    const std::vector<uint8_t> bytes = imagetool::SampleBytes(size, uint32_t(seed));
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "demo-sample-segment: cannot write %s: %s\n", argv[3],
                     std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "demo-sample-segment: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
