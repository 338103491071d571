#include <cstdio>
#include <string>
#include <vector>

#include "imagetool/ImageReport.h"
#include "imagetool/ImageToolCommands.h"
#include "imagetool/InputFile.h"

namespace imagetool {
namespace {

int ShortReport(const std::string& path, const ImageVerdict& verdict, const Console& console) {
    std::fprintf(console.out, "file: %s\nvalidation: %s\n", path.c_str(),
                 DescribeVerdict(verdict).c_str());
    return kExitFailed;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, const Console& console) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs("Usage:\n", console.out);
        PrintInfoUsage(console.out);
        return kExitOk;
    }
    if (args.size() != 1) {
        std::fputs("kr9300e-image info: expects one image file (kr9300e-image info --help)\n",
                   console.err);
        return kExitUsage;
    }
    const std::string& path = args[0];
    std::string error;
    // A file that cannot be looked at is left to the validator, which says what the program
    // does then; what it would read without end, or a folder, is refused before any read.
    const InputState state = ExamineInput(path, kLargestImage, error);
    if (state == InputState::NotAFile || state == InputState::TooLarge) {
        std::fprintf(console.err, "kr9300e-image info: %s\n", error.c_str());
        return kExitFailed;
    }
    // The verdict comes from the validator's own checks, file handling included.
    const ImageVerdict verdict = CheckImageFile(path);
    if (verdict.fault == ImageFault::OpenFailed || verdict.fault == ImageFault::NoMemory) {
        return ShortReport(path, verdict, console);
    }
    std::vector<uint8_t> bytes;
    if (!LoadFile(path, kLargestImage, bytes, error)) {
        std::fprintf(console.err, "kr9300e-image info: %s\n", error.c_str());
        return ShortReport(path, verdict, console);
    }
    std::fputs(DescribeImage(path, InspectImage(bytes), verdict).c_str(), console.out);
    return VerdictAccepts(verdict) ? kExitOk : kExitFailed;
}

}  // namespace imagetool
