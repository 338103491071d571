#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ImageToolCommands.h"
#include "common/ImageFormat.h"
#include "imagetool/ImageBuilder.h"
#include "imagetool/ImageReport.h"

namespace imagetool {
namespace {

struct CreateOptions {
    std::string output;
    ImageRecipe recipe;
    std::set<int> entries;
};

// A whole decimal (or 0x hexadecimal) number within [0, max].
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value <= max;
}

bool ParseDate(const std::string& text, ImageRecipe& recipe) {
    const size_t first = text.find('-');
    const size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    if (second == std::string::npos) return false;
    unsigned long year = 0, month = 0, day = 0;
    if (!ParseNumber(text.substr(0, first), 0xFFFF, year) ||
        !ParseNumber(text.substr(first + 1, second - first - 1), 0xFF, month) ||
        !ParseNumber(text.substr(second + 1), 0xFF, day)) {
        return false;
    }
    recipe.year = uint16_t(year);
    recipe.month = uint8_t(month);
    recipe.day = uint8_t(day);
    return true;
}

bool AddSegment(const std::string& text, CreateOptions& options) {
    const size_t equals = text.find('=');
    unsigned long entry = 0;
    if (equals == std::string::npos ||
        !ParseNumber(text.substr(0, equals), image::kEntryCount - 1, entry)) {
        std::fprintf(stderr, "kr9300e-image create: --segment wants ENTRY=FILE, ENTRY 0 to 8\n");
        return false;
    }
    if (!options.entries.insert(int(entry)).second) {
        std::fprintf(stderr, "kr9300e-image create: entry %lu given twice\n", entry);
        return false;
    }
    SegmentRecipe segment;
    segment.entry = int(entry);
    std::string error;
    if (!LoadFile(text.substr(equals + 1), segment.data, error)) {
        std::fprintf(stderr, "kr9300e-image create: %s\n", error.c_str());
        return false;
    }
    if (segment.data.size() > UINT32_MAX) {
        std::fprintf(stderr, "kr9300e-image create: segment %lu is too large\n", entry);
        return false;
    }
    options.recipe.segments.push_back(std::move(segment));
    return true;
}

bool ParseOption(const std::string& name, const std::string& value, CreateOptions& options) {
    unsigned long number = 0;
    if (name == "-o" || name == "--output") {
        options.output = value;
    } else if (name == "--date") {
        if (!ParseDate(value, options.recipe)) {
            std::fprintf(stderr, "kr9300e-image create: --date wants YEAR-MONTH-DAY\n");
            return false;
        }
    } else if (name == "--version") {
        if (value.size() > image::kVersionSize - 1) {
            std::fprintf(stderr, "kr9300e-image create: --version holds at most %zu characters\n",
                         image::kVersionSize - 1);
            return false;
        }
        options.recipe.version = value;
    } else if (name == "--kind") {
        if (!ParseNumber(value, 0xFF, number)) {
            std::fprintf(stderr, "kr9300e-image create: --kind wants 0 to 255\n");
            return false;
        }
        options.recipe.kind = uint8_t(number);
    } else if (name == "--segment") {
        return AddSegment(value, options);
    } else {
        std::fprintf(stderr, "kr9300e-image create: unknown option '%s'\n", name.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunCreate(int argc, char** argv) {
    CreateOptions options;
    for (int i = 0; i < argc; i += 2) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kr9300e-image create: '%s' wants a value\n", argv[i]);
            return kExitUsage;
        }
        if (!ParseOption(argv[i], argv[i + 1], options)) return kExitUsage;
    }
    if (options.output.empty()) {
        std::fprintf(stderr, "kr9300e-image create: -o FILE is required\n");
        return kExitUsage;
    }
    const std::vector<uint8_t> bytes = BuildImage(options.recipe);
    if (!WriteFile(options.output, bytes)) {
        std::fprintf(stderr, "kr9300e-image create: cannot write %s\n", options.output.c_str());
        return kExitRejected;
    }
    std::printf("wrote %s: %zu bytes, %zu segments, CRC 0x%04X\n", options.output.c_str(),
                bytes.size(), options.recipe.segments.size(),
                image::ReadLe16(&bytes[bytes.size() - 2]));
    return kExitOk;
}

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage:\n"
        "  kr9300e-image create -o FILE [--date YEAR-MONTH-DAY] [--version TEXT] [--kind N]\n"
        "                       [--segment ENTRY=FILE]...\n"
        "      Builds a firmware image. ENTRY is 0 to 8; each segment gets its entry's type\n"
        "      byte. Defaults: --date 2009-03-24 --version 1.01.03 --kind 0, no segments.\n"
        "      Example: kr9300e-image create -o out.img --date 2009-03-24 --version 1.01.03\n"
        "               --kind 0 --segment 1=kernel.bin --segment 4=phyl1.bin\n"
        "  kr9300e-image info FILE\n"
        "      Prints the header, the entries, both CRCs and what validation would say.\n"
        "      Exit code 0 when validation accepts the image, 1 when it rejects it.\n"
        "  kr9300e-image --help\n"
        "Exit code 2: wrong usage.\n",
        out);
}

}  // namespace imagetool
