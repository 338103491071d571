#include <cstdio>

#include "imagetool/ImageToolCommands.h"

namespace imagetool {

// The limits are written out by hand: ENTRY 0 to 8, for example, stands for nine entries, so a
// change to the image format or the defaults has to be repeated here.
void PrintCreateUsage(std::FILE* out) {
    std::fputs(
        "  kr9300e-image create -o FILE [--date YEAR-MONTH-DAY] [--version TEXT] [--kind N]\n"
        "                       [--segment ENTRY=FILE]...\n"
        "      Builds a firmware image. ENTRY is 0 to 8, each at most once; each segment gets\n"
        "      its entry's type byte. TEXT: at most 10 printable ASCII characters. N: 0 to 255.\n"
        "      Defaults: --date 2009-03-24 --version 1.01.03 --kind 0, no segments.\n"
        "      Example: kr9300e-image create -o out.img --date 2009-03-24 --version 1.01.03\n"
        "               --kind 0 --segment 1=kernel.bin --segment 4=phyl1.bin\n"
        "      Exit code 1: a segment file cannot be read, or FILE cannot be written.\n",
        out);
}

// The exit codes named here are those RunInfo returns as kExitOk and kExitFailed.
void PrintInfoUsage(std::FILE* out) {
    std::fputs(
        "  kr9300e-image info FILE\n"
        "      Prints the header, the entries, both CRCs and what validation would say.\n"
        "      Exit code 0 when validation accepts the image, 1 when it rejects it or FILE\n"
        "      is no regular file of at most the largest image the format describes.\n",
        out);
}

void PrintUsage(std::FILE* out) {
    std::fputs("Usage:\n", out);
    PrintCreateUsage(out);
    PrintInfoUsage(out);
    std::fputs(
        "  kr9300e-image --help | create --help | info --help\n"
        "  kr9300e-image --version\n"
        "Exit code 2: wrong usage.\n",
        out);
}

}  // namespace imagetool
