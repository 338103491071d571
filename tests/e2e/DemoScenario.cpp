/*
 * Prepares the files for a whole-program test, runs the demo on them and checks what came out.
 * SamsungFiles and HynixFiles are the single source for both sides: ConfigText and ImageOf turn
 * them into the demo's input, and FlashHolds later compares the flash dump with the same segments.
 * RunDemo adds the scenario's folder to the options and leaves the rest of the command line and
 * environment to RunDemoWith, which can also run without a scenario.
 */
#include "DemoScenario.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "imagetool/ImageBuilder.h"

namespace e2e {
namespace {

// Only entries 0, 1, 4, 7 and 8 have a key. ConfigText makes a string from the result without a
// null check, so test segments must use one of these.
const char* LoadAddrKey(int entry) {
    switch (entry) {
        case 0:
            return "ADDR_BEGIN_FILESYS";
        case 1:
            return "ADDR_BEGIN_KERNEL";
        case 4:
            return "ADDR_BEGIN_PHYL1";
        case 7:
            return "ADDR_BEGIN_NEW1";
        case 8:
            return "ADDR_BEGIN_NEW2";
        default:
            return nullptr;
    }
}

// Always eight digits: 0x800 becomes "0x00000800", 10 characters that fit the buffer with their
// NUL.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// The trace line's text without its timestamp ("HH:MM:SS.mmm ").
std::string WithoutStamp(const std::string& line) {
    // Two digits and a separator three times, three digits and a space: 3 + 3 + 3 + 4 = 13. The
    // length is checked first, so the indexes below stay inside the line.
    constexpr size_t kStampLength = 13;
    const bool stamped = line.size() >= kStampLength && line[2] == ':' && line[5] == ':' &&
                         line[8] == '.' && line[kStampLength - 1] == ' ';
    return stamped ? line.substr(kStampLength) : line;
}

}  // namespace

void PrintTo(const VersionFiles& files, std::ostream* os) {
    *os << files.version << " (" << files.configName << ", " << files.imageName << ")";
}

// The segments do not overlap: the first takes 10000 bytes from 0x00100000 and ends well before
// 0x00140000.
VersionFiles SamsungFiles() {
    return {"2.00.00",
            "sumsang.cfg",
            "datafile_s",
            0x1000,
            {{1, imagetool::SampleBytes(10000, 1), 0x00100000},
             {4, imagetool::SampleBytes(5000, 2), 0x00140000},
             {7, imagetool::SampleBytes(300, 3), 0x00160000}}};
}

// Entries, addresses and payload size differ from the other version's, so flashing the wrong set
// of files does not pass FlashHolds.
VersionFiles HynixFiles() {
    return {"2.10.00",
            "hynix.cfg",
            "datafile_h",
            0x800,
            {{0, imagetool::SampleBytes(7000, 4), 0x00200000},
             {1, imagetool::SampleBytes(3000, 5), 0x00240000},
             {8, imagetool::SampleBytes(100, 6), 0x00250000}}};
}

std::string ConfigText(const VersionFiles& files) {
    std::string text = "; flash layout of the test card, hardware " + files.version + "\r\n";
    for (const TestSegment& segment : files.segments) {
        text += std::string(LoadAddrKey(segment.entry)) + " = " + Hex(segment.loadAddr) + "\r\n";
    }
    text += "SIZE_PAYLOAD_DATAGRAM = " + Hex(files.payloadSize) + "\r\n";
    return text;
}

// The image gets only entry numbers and data; the load addresses reach the demo through the
// configuration text.
std::vector<uint8_t> ImageOf(const VersionFiles& files, uint16_t year) {
    imagetool::ImageRecipe recipe;
    recipe.year = year;
    for (const TestSegment& segment : files.segments) {
        imagetool::SegmentRecipe entry;
        entry.entry = segment.entry;
        entry.data = segment.data;
        recipe.segments.push_back(entry);
    }
    return imagetool::BuildImage(recipe);
}

// Both versions' files lie side by side in the folder, so the demo has to choose the pair that
// fits the card.
DemoScenario::DemoScenario() {
    for (const VersionFiles& files : {SamsungFiles(), HynixFiles()}) {
        m_dir.Write(files.configName, ConfigText(files));
        m_dir.Write(files.imageName, ImageOf(files));
    }
}

void DemoScenario::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    m_dir.Write(name, bytes);
}

void DemoScenario::RemoveFile(const std::string& name) const {
    std::remove(m_dir.File(name).c_str());
}

// The flash dump is not requested here; a test that calls FlashHolds must have the demo write it
// to FlashDumpPath.
ChildResult DemoScenario::RunDemo(const std::vector<std::string>& extra,
                                  const std::vector<std::string>& env) const {
    std::vector<std::string> options = {"--data-dir", DataDir()};
    options.insert(options.end(), extra.begin(), extra.end());
    return RunDemoWith(options, kChildBoundMs, env);
}

// The dump is taken to start at the lowest load address. For SamsungFiles that is 0x00100000, so
// entry 4 is expected at offset 0x40000 and the dump needs at least 262144 + 5000 bytes. `why` is
// set only on failure, for the first segment that differs.
bool DemoScenario::FlashHolds(const VersionFiles& files, std::string& why) const {
    const std::vector<uint8_t> dump = ReadFileBytes(FlashDumpPath());
    uint32_t base = UINT32_MAX;
    for (const TestSegment& segment : files.segments) base = std::min(base, segment.loadAddr);
    for (const TestSegment& segment : files.segments) {
        const size_t offset = segment.loadAddr - base;
        // The size is tested before the comparison, which would otherwise read past the end of a
        // short dump.
        if (dump.size() < offset + segment.data.size() ||
            !std::equal(segment.data.begin(), segment.data.end(), dump.begin() + offset)) {
            why = "segment " + std::to_string(segment.entry) + " is not in the flash at " +
                  Hex(segment.loadAddr) + " (dump of " + std::to_string(dump.size()) +
                  " bytes from " + Hex(base) + ")";
            return false;
        }
    }
    return true;
}

ChildResult RunDemoWith(const std::vector<std::string>& options, uint32_t boundMs,
                        const std::vector<std::string>& env) {
    ChildRecipe recipe;
    recipe.args = {DLV_DEMO_PATH, "--time-scale", std::to_string(kTimeScale)};
    // Offscreen the demo saves grabs; they go into a folder that the test removes.
    const TempDir grabs;
    // A caller's own --grabs replaces the temporary folder. That folder is a local of this
    // function, so it lasts until RunChild has returned.
    if (std::find(options.begin(), options.end(), "--grabs") == options.end()) {
        recipe.args.insert(recipe.args.end(), {"--grabs", grabs.Path()});
    }
    recipe.args.insert(recipe.args.end(), options.begin(), options.end());
    recipe.env = {"QT_QPA_PLATFORM=offscreen"};
    recipe.env.insert(recipe.env.end(), env.begin(), env.end());
    // Without these names the child cannot pick up the desktop session of whoever runs the tests.
    recipe.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    recipe.boundMs = boundMs;
    return RunChild(recipe);
}

// The whole line must match once its stamp is removed: "12:00:00.000 ready" counts for "ready",
// but "ready now" does not.
int CountLines(const std::string& output, const std::string& line) {
    std::istringstream lines(output);
    int count = 0;
    for (std::string text; std::getline(lines, text);) {
        if (WithoutStamp(text) == line) ++count;
    }
    return count;
}

}  // namespace e2e
