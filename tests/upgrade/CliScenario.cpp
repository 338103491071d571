/*
 * Fills a temporary folder with two configuration files and two images, builds the demo's command
 * line for it, and works out what a finished run should have left. The images and the expected
 * flash contents both come from SegmentBytes with the same sizes and seeds, so tests can compare
 * them without reading the files back. The payload size is shared likewise by the configuration
 * text and the datagram count.
 */
#include "CliScenario.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "imagetool/ImageBuilder.h"

namespace {

constexpr uint32_t kPayloadSize = 0x400;  // 1 KiB datagrams: enough of them for every 10 % step
constexpr size_t kSegmentSizes[] = {20000, 16000, 5000};
// Paired by index with kSegmentSizes; the two arrays must stay the same length.
constexpr int kSegmentEntries[] = {0, 1, 4};

std::string Config(const std::string& version) {
    char payload[64];
    std::snprintf(payload, sizeof payload, "SIZE_PAYLOAD_DATAGRAM = 0x%X\r\n", kPayloadSize);
    return "; the test card's flash, hardware " + version +
           "\r\n"
           "ADDR_BEGIN_FILESYS = 0x00100000\r\n"
           "ADDR_BEGIN_KERNEL = 0x00200000\r\n"
           "ADDR_BEGIN_PHYL1 = 0x00300000\r\n" +
           payload;
}

// Each segment adds its index to the seed, giving 10 to 12 and 20 to 22. The ranges must not meet,
// or the two images would share a segment.
constexpr uint32_t kSamsungSeed = 10;
constexpr uint32_t kHynixSeed = 20;

std::vector<uint8_t> SegmentBytes(size_t index, uint32_t seed) {
    return imagetool::SampleBytes(kSegmentSizes[index], seed + uint32_t(index));
}

std::vector<uint8_t> Image(uint16_t year, uint32_t seed) {
    imagetool::ImageRecipe recipe;
    recipe.year = year;
    for (size_t i = 0; i < std::size(kSegmentEntries); ++i) {
        recipe.segments.push_back({kSegmentEntries[i], SegmentBytes(i, seed)});
    }
    return imagetool::BuildImage(recipe);
}

}  // namespace

CliScenario::CliScenario(uint16_t imageYear) {
    m_dir.Write("sumsang.cfg", Config("2.00.00"));
    m_dir.Write("hynix.cfg", Config("2.10.00"));
    m_dir.Write("datafile_s", Image(imageYear, kSamsungSeed));
    m_dir.Write("datafile_h", Image(imageYear, kHynixSeed));
}

std::vector<std::string> CliScenario::Args(const std::vector<std::string>& tool,
                                           const std::vector<std::string>& card) const {
    std::vector<std::string> args = {DemoPath()};
    args.insert(args.end(), tool.begin(), tool.end());
    // What follows "--" is for the simulated card, so the tool's options have to come before it.
    args.insert(args.end(), {"--data-dir", DataDir(), "--", "--time-scale", kTestTimeScale});
    args.insert(args.end(), card.begin(), card.end());
    return args;
}

int CliScenario::SamsungDatagrams() {
    int count = 0;
    // Rounded up for each segment, as a datagram never spans two: 20 + 16 + 5 = 41.
    for (size_t size : kSegmentSizes) count += int((size + kPayloadSize - 1) / kPayloadSize);
    return count;
}

std::vector<std::vector<uint8_t>> CliScenario::Segments(const std::string& version) {
    // Any version but 2.10.00 gets the other image's bytes.
    const uint32_t seed = version == "2.10.00" ? kHynixSeed : kSamsungSeed;
    std::vector<std::vector<uint8_t>> segments;
    for (size_t i = 0; i < std::size(kSegmentSizes); ++i) segments.push_back(SegmentBytes(i, seed));
    return segments;
}

std::string DemoPath() {
    return DLV_UPGRADE_DEMO_PATH;
}
std::string ProgramPath() {
    return DLV_UPGRADE_PATH;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline has already taken the "\n", and leaves the "\r" of a "\r\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Unstamped(const std::string& line) {
    static const std::regex stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d (.*)$)");
    std::smatch match;
    // "12:34:56.789 done" gives "done".
    return std::regex_match(line, match, stamp) ? match[1].str() : std::string();
}
