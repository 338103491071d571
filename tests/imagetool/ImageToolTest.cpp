// kr9300e-image, run as the built executable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImageVerify.h"
#include "imagetool/ImageBuilder.h"
#include "support/ProcessState.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

class ImageToolTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }

    ProgramResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), IMAGE_TOOL_PATH);
        return RunProgram(args);
    }

    TempDir dir;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

TEST_F(ImageToolTest, CreateThenInfoRoundTripsThreeSegments) {
    const std::vector<uint8_t> kernel = Pattern(1000, 1), rrload = Pattern(33, 2),
                               phy = Pattern(4097, 3);
    const std::string out = dir.File("out.img");
    const ProgramResult create = Tool(
        {"create", "-o", out, "--date", "2009-03-24", "--version", "1.01.03", "--kind", "0",
         "--segment", "1=" + dir.Write("kernel.bin", kernel), "--segment",
         "2=" + dir.Write("rrload.bin", rrload), "--segment", "4=" + dir.Write("phy.bin", phy)});
    ASSERT_EQ(create.exitCode, 0) << create.err;

    // The file is exactly what the library builds, and the validator's checks accept it.
    imagetool::ImageRecipe recipe;
    recipe.segments = {{1, kernel}, {2, rrload}, {4, phy}};
    const std::vector<uint8_t> expected = imagetool::BuildImage(recipe);
    EXPECT_EQ(ReadFileBytes(out), expected);
    EXPECT_EQ(CheckImageFile(out).fault, ImageFault::None);

    const ProgramResult info = Tool({"info", out});
    EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
    for (const char* line :
         {"date: 2009-03-24", "version: 1.01.03", "kind: 0",
          "entry 0: absent (present 0x00), length 0",
          "entry 1: present, length 1000, record at 98, type 0x02 (expected 0x02)",
          "entry 2: present, length 33, record at 1101, type 0x82 (expected 0x82)",
          "entry 4: present, length 4097, record at 1137, type 0x80 (expected 0x80)",
          "validation: accepted"}) {
        EXPECT_TRUE(Contains(info.out, line)) << line << "\n" << info.out;
    }
    char crcLine[64];
    const uint16_t crc = uint16_t(expected[expected.size() - 2] | expected.back() << 8);
    std::snprintf(crcLine, sizeof crcLine, "crc: stored 0x%04X, computed 0x%04X\n", crc, crc);
    EXPECT_TRUE(Contains(info.out, crcLine)) << info.out;
}

struct InfoCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int exitCode;
    const char* says;
};

std::vector<uint8_t> Image(void (*edit)(imagetool::ImageRecipe&)) {
    imagetool::ImageRecipe recipe;
    recipe.segments = {{0, Pattern(20, 9)}, {6, Pattern(5, 4)}};
    edit(recipe);
    return imagetool::BuildImage(recipe);
}

TEST_F(ImageToolTest, InfoExitCodeFollowsTheVerdict) {
    std::vector<uint8_t> badCrc = Image([](imagetool::ImageRecipe&) {});
    badCrc[100] ^= 0xFF;
    const InfoCase cases[] = {
        {"sound", Image([](imagetool::ImageRecipe&) {}), 0, "validation: accepted\n"},
        {"old date", Image([](imagetool::ImageRecipe& s) { s.year = 2004; }), 0,
         "old date: would ask for confirmation"},
        {"wrong type", Image([](imagetool::ImageRecipe& s) { s.segments[1].type = 0x80; }), 1,
         "rejected: file type is error. please choose another file!"},
        {"rrload in kind 3", Image([](imagetool::ImageRecipe& s) {
             s.kind = 3;
             s.segments.push_back({2, {1}});
         }),
         1, "rejected: file is error. please choose another file!"},
        {"bad CRC", badCrc, 1, "rejected: 烧录文件CRC检测错误!"},
        {"too short", {0x00, 0x00, 0x00}, 1, "rejected: file length is error."},
        {"record past the end", Image([](imagetool::ImageRecipe& s) { s.segments[1].length = 5000; }),
         1, "rejected: file length is error."},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult info = Tool({"info", dir.Write(c.name, c.bytes)});
        EXPECT_EQ(info.exitCode, c.exitCode) << info.out;
        EXPECT_TRUE(Contains(info.out, c.says)) << info.out;
    }
    const ProgramResult missing = Tool({"info", dir.File("missing.img")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.out, "打开升级文件失败!")) << missing.out;
}

TEST_F(ImageToolTest, CreateRefusesBadArgumentsAndWritesNothing) {
    const std::string segment = dir.Write("seg.bin", Pattern(10, 0));
    const std::string out = dir.File("never.img");
    const std::vector<std::vector<std::string>> cases = {
        {"create", "--segment", "1=" + segment},             // no output
        {"create", "-o", out, "--segment", "9=" + segment},  // no entry 9
        {"create", "-o", out, "--segment", "1=" + segment, "--segment", "1=" + segment},
        {"create", "-o", out, "--segment", "1=" + dir.File("missing.bin")},
        {"create", "-o", out, "--date", "2009-13"},
        {"create", "-o", out, "--date", "2009-03-x"},
        {"create", "-o", out, "--version", "12345678901"},  // 11 characters
        {"create", "-o", out, "--kind", "256"},
        {"create", "-o", out, "--kind"},
        {"create", "-o", out, "--colour", "red"},
        {"frobnicate"},
        {},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& arg : args) joined += arg + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(Tool(args).exitCode, 2);
        EXPECT_TRUE(ReadFileBytes(out).empty());
    }
}

TEST_F(ImageToolTest, HelpDescribesBothCommands) {
    const ProgramResult help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Contains(help.out, "kr9300e-image create -o FILE"));
    EXPECT_TRUE(Contains(help.out, "kr9300e-image info FILE"));
}

}  // namespace
