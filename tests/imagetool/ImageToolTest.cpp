// kr9300e-image, run as the built executable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RefusalCases.h"
#include "image/ImageVerify.h"
#include "imagetool/ImageBuilder.h"
#include "support/ProcessState.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// The tool runs as a separate program, and the tests judge it by exit code, stdout, stderr and the
// files it leaves in the temporary folder. The reset in SetUp concerns the test process itself,
// where the round trip also calls the validator's checks directly.
class ImageToolTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }

    // Callers pass only the arguments; the program path is put in front of this function's own
    // copy of the list, so a table row can still be printed or reused afterwards. An empty list
    // runs the tool with no argument.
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
    // Values wrap at 256 and neighbours differ by 7, so seed 1 gives 1, 8, 15 and so on. Different
    // seeds keep the segments apart, so swapped or shifted data shows up in a byte comparison.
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
    // Only the segments are set, so the comparison below also requires the recipe's default date,
    // version and kind to equal the values given on the command line above. Changing a default in
    // the library means changing those arguments too.
    recipe.segments = {{1, kernel}, {2, rrload}, {4, phy}};
    const std::vector<uint8_t> expected = imagetool::BuildImage(recipe);
    EXPECT_EQ(ReadFileBytes(out), expected);
    EXPECT_EQ(CheckImageFile(out).fault, ImageFault::None);

    const ProgramResult info = Tool({"info", out});
    EXPECT_EQ(info.exitCode, 0) << info.out << info.err;
    // The record offsets follow from the sizes: the header takes 98 bytes and each record 3 bytes
    // plus its data. Entry 1 starts at 98, entry 2 at 98 + 1003 = 1101, and entry 4 at 1101 + 36 =
    // 1137. Absent entries take no room.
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
    // The trailer holds the low byte first, so the last byte of the file is the high half. The
    // same value is printed twice because the stored and the computed CRC of a sound image must
    // agree.
    const uint16_t crc = uint16_t(expected[expected.size() - 2] | expected.back() << 8);
    std::snprintf(crcLine, sizeof crcLine, "crc: stored 0x%04X, computed 0x%04X\n", crc, crc);
    EXPECT_TRUE(Contains(info.out, crcLine)) << info.out;
}

// One image file with the exit code that info must give and a piece of text that its stdout must
// contain.
struct InfoCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int exitCode;
    const char* says;
};

// The edit runs before the image is built, so its change is covered by the CRC and the image
// reaches the later checks. A plain function pointer is enough because the lambdas capture
// nothing; one with a capture would not convert.
std::vector<uint8_t> Image(void (*edit)(imagetool::ImageRecipe&)) {
    imagetool::ImageRecipe recipe;
    recipe.segments = {{0, Pattern(20, 9)}, {6, Pattern(5, 4)}};
    edit(recipe);
    return imagetool::BuildImage(recipe);
}

TEST_F(ImageToolTest, InfoExitCodeFollowsTheVerdict) {
    std::vector<uint8_t> badCrc = Image([](imagetool::ImageRecipe&) {});
    // This changes a finished image, unlike the edits passed to Image, so the stored trailer no
    // longer fits. Byte 100 lies inside entry 0's record, which starts at 98.
    badCrc[100] ^= 0xFF;
    // Info's exit code differs from the way VerifyImageFile ends: a bad CRC gives 1 here, where
    // the validator ends its process with 0. An old date still counts as accepted, because info
    // only reports that a question would be asked.
    const InfoCase cases[] = {
        {"sound", Image([](imagetool::ImageRecipe&) {}), 0, "validation: accepted\n"},
        {"old date", Image([](imagetool::ImageRecipe& s) { s.year = 2004; }), 0,
         "old date: would ask for confirmation"},
        {"wrong type", Image([](imagetool::ImageRecipe& s) { s.segments[1].type = 0x80; }), 1,
         "rejected: file type is error. please choose another file!"},
        {"rrload in kind 3", Image([](imagetool::ImageRecipe& s) {
             // Kind 3 and entry 2 are both needed; either one alone is accepted.
             s.kind = 3;
             s.segments.push_back({2, {1}});
         }),
         1, "rejected: file is error. please choose another file!"},
        {"bad CRC", badCrc, 1, "rejected: 烧录文件CRC检测错误!"},
        {"too short", {0x00, 0x00, 0x00}, 1, "rejected: file length is error."},
        {"record past the end",
         Image([](imagetool::ImageRecipe& s) { s.segments[1].length = 5000; }), 1,
         "rejected: file length is error."},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult info = Tool({"info", dir.Write(c.name, c.bytes)});
        EXPECT_EQ(info.exitCode, c.exitCode) << info.out;
        EXPECT_TRUE(Contains(info.out, c.says)) << info.out;
    }
    // A missing image is reported as a verdict on stdout with code 1, not as a usage error on
    // stderr with code 2.
    const ProgramResult missing = Tool({"info", dir.File("missing.img")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.out, "打开升级文件失败!")) << missing.out;
}

// Serves only as a label for failing rows: arguments are not quoted, so an empty one shows up just
// as an extra space.
std::string Joined(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    return joined;
}

// One line on stderr, naming the tool, and nothing on stdout.
void ExpectOneErrorLine(const ProgramResult& result) {
    // Finding the tool's name at position 0 is a starts-with test. One newline in total, and that
    // one at the very end, means exactly one complete line.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("kr9300e-image", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
}

TEST_F(ImageToolTest, CreateRefusesMalformedOptionsAndWritesNothing) {
    // The segment file really exists, so rows that use it can fail only because of the options.
    const std::string segment = dir.Write("seg.bin", Pattern(10, 0));
    const std::string out = dir.File("never.img");
    struct UsageCase {
        std::vector<std::string> args;
        const char* says;
    };
    // Dates fail in two ways with different messages. Text that is not three plain decimal
    // numbers, or a year above 65535, breaks the YEAR-MONTH-DAY form; well-formed numbers that
    // name no calendar day are no date. 1900-02-29 is in the second group because a century year
    // is a leap year only when 400 divides it. The long version text has 11 characters, one over
    // the limit, and -o and --output count as the same option.
    const UsageCase cases[] = {
        {{"create", "--segment", "1=" + segment}, "-o FILE is required"},
        {{"create", "-o", out, "--segment", "9=" + segment}, "ENTRY 0 to 8"},
        {{"create", "-o", out, "--segment", "-1=" + segment}, "ENTRY 0 to 8"},
        {{"create", "-o", out, "--segment", "x=" + segment}, "ENTRY 0 to 8"},
        {{"create", "-o", out, "--segment", segment}, "ENTRY=FILE"},
        {{"create", "-o", out, "--segment", "1="}, "ENTRY=FILE"},
        {{"create", "-o", out, "--segment", "1=" + segment, "--segment", "1=" + segment},
         "entry 1 given twice"},
        {{"create", "-o", out, "--date", "2009-13"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", "2009-03-x"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", "2009-03-24-1"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", "0x7D9-03-24"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", " 2009-03-24"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", "65536-01-01"}, "YEAR-MONTH-DAY"},
        {{"create", "-o", out, "--date", "2009-13-45"}, "is no date"},
        {{"create", "-o", out, "--date", "2009-02-29"}, "is no date"},
        {{"create", "-o", out, "--date", "1900-02-29"}, "is no date"},
        {{"create", "-o", out, "--date", "2009-04-31"}, "is no date"},
        {{"create", "-o", out, "--date", "2009-00-10"}, "is no date"},
        {{"create", "-o", out, "--date", "2009-03-00"}, "is no date"},
        {{"create", "-o", out, "--date", "0-06-20"}, "is no date"},
        {{"create", "-o", out, "--version", "12345678901"}, "at most 10 printable ASCII"},
        {{"create", "-o", out, "--version", "1.0\t1"}, "at most 10 printable ASCII"},
        {{"create", "-o", out, "--version", "版本"}, "at most 10 printable ASCII"},
        {{"create", "-o", out, "--kind", "256"}, "--kind wants 0 to 255"},
        {{"create", "-o", out, "--kind", "-1"}, "--kind wants 0 to 255"},
        {{"create", "-o", out, "--kind", "+1"}, "--kind wants 0 to 255"},
        {{"create", "-o", out, "--kind", "0x"}, "--kind wants 0 to 255"},
        {{"create", "-o", out, "--kind", ""}, "--kind wants 0 to 255"},
        {{"create", "-o", out, "--kind"}, "'--kind' wants a value"},
        {{"create", "-o", out, "--kind", "1", "--kind", "2"}, "--kind given twice"},
        {{"create", "-o", out, "--output", out}, "--output given twice"},
        {{"create", "-o", ""}, "-o wants a file name"},
        {{"create", "-o", out, "--colour", "red"}, "unknown option '--colour'"},
        {{"info"}, "expects one image file"},
        {{"info", segment, segment}, "expects one image file"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{}, "wants a command"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ProgramResult result = Tool(c.args);
        // Code 2 marks a wrong command line; files that the tool refuses give code 1 in the tests
        // further down.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
        ExpectOneErrorLine(result);
        // All rows share one output path, so a file left by any row would make the later ones fail
        // as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ImageToolTest, CreateTakesEveryRealDateInDecimal) {
    const std::string out = dir.File("dated.img");
    // The dates cover the edges: 09 would be invalid if a leading zero meant octal, 2000 is a leap
    // year by the 400 rule, and the years 1 and 65535 are the ends of the accepted range.
    for (const char* date :
         {"2009-03-09", "2008-02-29", "2000-02-29", "0001-01-01", "65535-12-31"}) {
        SCOPED_TRACE(date);
        // Each round writes to the same path, so create must replace the earlier image for info to
        // show the new date. No segment is given, which create allows.
        const ProgramResult create = Tool({"create", "-o", out, "--date", date});
        ASSERT_EQ(create.exitCode, 0) << create.err;
        const ProgramResult info = Tool({"info", out});
        unsigned year = 0, month = 0, day = 0;
        // The %u conversion reads decimal whatever the leading zeros, so 09 becomes 9. The
        // expected line is then padded again: year 1 prints as 0001, while 65535 keeps its five
        // digits.
        ASSERT_EQ(std::sscanf(date, "%u-%u-%u", &year, &month, &day), 3);
        char line[32];
        std::snprintf(line, sizeof line, "date: %04u-%02u-%02u\n", year, month, day);
        EXPECT_TRUE(Contains(info.out, line)) << info.out;
    }
}

// A file of `size` bytes that takes no room on disk.
std::string SparseFile(const TempDir& dir, const std::string& name, uint64_t size) {
    // The file is created empty and then extended, which leaves a hole instead of written data on
    // file systems that support sparse files. A failed resize marks the test as failed but does
    // not stop it.
    const std::string path = dir.Write(name, std::string());
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    EXPECT_FALSE(error) << error.message();
    return path;
}

// What the tool refuses to read or write: each with one line that says why and exit code 1,
// before it reads a byte. Files that only some systems have, and texts that differ, come
// from RefusalCases*.cpp.
TEST_F(ImageToolTest, RefusesWhatIsNoImageOrSegmentFile) {
    const std::string folder = dir.Path();
    // This is one byte over the largest image: 98 header bytes, 2 trailer bytes and nine records
    // of 3 + 4294967295 bytes make 9 * 2^32 + 118 = 38654705782.
    const std::string oversizeImage = SparseFile(dir, "big.img", 9 * (uint64_t(1) << 32) + 119);
    // A segment's length is a 32-bit number, so 2^32 bytes is the first size that no longer fits.
    const std::string oversizeSegment = SparseFile(dir, "big.bin", uint64_t(1) << 32);
    const std::string out = dir.File("never.img");
    std::vector<RefusalCase> cases = {
        {{"info", folder}, folder + ": a folder, not a regular file"},
        {{"info", oversizeImage},
         "38654705783 bytes, more than the largest image the format describes (38654705782 "
         "bytes)"},
        {{"create", "-o", out, "--segment", "1=" + folder},
         "segment 1: " + folder + ": a folder, not a regular file"},
        {{"create", "-o", out, "--segment", "2=" + oversizeSegment},
         "4294967296 bytes, more than the largest segment an image holds (4294967295 bytes)"},
        {{"create", "-o", out, "--segment", "1=" + dir.File("missing.bin")},
         "cannot open " + dir.File("missing.bin") + ": No such file or directory"},
        {{"create", "-o", dir.File("no/such/folder.img")},
         "cannot write " + dir.File("no/such/folder.img") + ": No such file or directory"},
    };
    // The system's own rows join the same list and get the same output path, so the checks below,
    // including the one for a leftover file, apply to them too.
    for (const RefusalCase& c : SystemRefusalCases(dir, out)) cases.push_back(c);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ProgramResult result = Tool(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
        ExpectOneErrorLine(result);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Bytes that are no image at all still get a report and the validator's verdict.
TEST_F(ImageToolTest, InfoOnRandomBytesReportsARejection) {
    // The sizes lie around the smallest image, which is 100 bytes: two are too short for a header
    // and trailer, one fits exactly and one is well above.
    for (const size_t size : {size_t(1), size_t(99), size_t(100), size_t(5000)}) {
        SCOPED_TRACE(size);
        const std::string path = dir.Write("random", imagetool::SampleBytes(size, uint32_t(size)));
        const ProgramResult info = Tool({"info", path});
        EXPECT_EQ(info.exitCode, 1) << info.out << info.err;
        // Only the start of the verdict is compared, since which check rejects the bytes depends
        // on their content.
        EXPECT_TRUE(Contains(info.out, "validation: rejected: ")) << info.out;
        // A rejected image is a normal result for info, so stderr stays empty even though the exit
        // code is 1.
        EXPECT_EQ(info.err, "");
    }
}

TEST_F(ImageToolTest, EachCommandHasItsHelp) {
    struct HelpCase {
        std::vector<std::string> args;
        std::vector<const char*> says;
    };
    // The row with -o x.img before -h shows that a help request wins even after other options,
    // with exit code 0.
    const HelpCase cases[] = {
        {{"--help"}, {"kr9300e-image create -o FILE", "kr9300e-image info FILE", "--version"}},
        {{"-h"}, {"kr9300e-image create -o FILE", "kr9300e-image info FILE"}},
        {{"create", "--help"}, {"kr9300e-image create -o FILE", "ENTRY is 0 to 8"}},
        {{"create", "-o", "x.img", "-h"}, {"kr9300e-image create -o FILE"}},
        {{"info", "--help"}, {"kr9300e-image info FILE", "Exit code 0 when"}},
        {{"info", "-h"}, {"kr9300e-image info FILE"}},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ProgramResult help = Tool(c.args);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        for (const char* part : c.says) EXPECT_TRUE(Contains(help.out, part)) << help.out;
    }
    // The general help lists both commands, while each command's own help must leave the other one
    // out.
    EXPECT_FALSE(Contains(Tool({"create", "--help"}).out, "kr9300e-image info FILE"));
    EXPECT_FALSE(Contains(Tool({"info", "--help"}).out, "kr9300e-image create"));
}

// Written out by hand: a release that changes the version changes this line with it.
TEST_F(ImageToolTest, VersionIsTheProjectVersion) {
    const ProgramResult version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kr9300e-image 1.0.0.1\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
