#include <cstdio>
#include <string>

#include "ImageToolCommands.h"
#include "imagetool/ImageReport.h"

namespace imagetool {

int RunInfo(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "kr9300e-image info: expects one image file\n");
        return kExitUsage;
    }
    const std::string path = argv[0];
    // The verdict comes from the validator's own checks, file handling included.
    const ImageVerdict verdict = CheckImageFile(path);
    std::vector<uint8_t> bytes;
    std::string error;
    if (verdict.fault == ImageFault::OpenFailed || !LoadFile(path, bytes, error)) {
        std::printf("file: %s\nvalidation: %s\n", path.c_str(), DescribeVerdict(verdict).c_str());
        return VerdictAccepts(verdict) ? kExitOk : kExitRejected;
    }
    std::fputs(DescribeImage(path, InspectImage(bytes), verdict).c_str(), stdout);
    return VerdictAccepts(verdict) ? kExitOk : kExitRejected;
}

}  // namespace imagetool
