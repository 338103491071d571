// One image written out byte by byte, with its offsets, instead of built from the layout
// constants that the validator and the image tool share: a fault in those constants shows up
// here and nowhere else.

#include <cstddef>
#include <string>
#include <vector>

#include "ImageVerifyFixture.h"
#include "imagetool/ImageReport.h"

namespace {

// 230 bytes: the 96-byte header, 2 skipped bytes, records for entries 1, 4 and 8, the trailer.
// The data holds 0x1A (where a text-mode read stops on Windows) and CR LF pairs.
// clang-format off
const std::vector<uint8_t> kGolden = {
    // 0: year 2011 (u16 LE), 2: month 11, 3: day 2
    0xDB, 0x07, 0x0B, 0x02,
    // 4: version "2.10.07", NUL-padded to 11 bytes
    0x32, 0x2E, 0x31, 0x30, 0x2E, 0x30, 0x37, 0x00, 0x00, 0x00, 0x00,
    // 15: kind 0
    0x00,
    // 16 + 8i: entry i = present (1 byte), 3 reserved bytes, length (u32 LE)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 16: entry 0, absent
    0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,  // 24: entry 1, present, 64 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 32: entry 2, absent
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 40: entry 3, absent
    0x01, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00,  // 48: entry 4, present, 37 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 56: entry 5, absent
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 64: entry 6, absent
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 72: entry 7, absent
    0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,  // 80: entry 8, present, 20 bytes
    // 88: 8 reserved bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 96: 2 skipped bytes
    0x00, 0x00,
    // 98: entry 1's record: type 0x02, 64 data bytes (99 to 162), 2 skipped bytes (163, 164)
    0x02,
    0x1A, 0x36, 0x5B, 0x80, 0xA5, 0x00, 0xEF, 0x14, 0x39, 0x5E, 0x7E, 0xA8, 0xCD, 0xF2, 0x17, 0x0D,
    0x61, 0x86, 0xAB, 0xD0, 0xFF, 0x1A, 0x3F, 0x64, 0x89, 0x7D, 0xD3, 0xF8, 0x1D, 0x42, 0x0A, 0x8C,
    0xB1, 0xD6, 0xFB, 0x1A, 0x45, 0x6A, 0x8F, 0xB4, 0x00, 0xFE, 0x23, 0x48, 0x6D, 0x7E, 0xB7, 0xDC,
    0x01, 0x26, 0x0D, 0x70, 0x95, 0xBA, 0xDF, 0xFF, 0x29, 0x4E, 0x73, 0x98, 0x7D, 0xE2, 0x07, 0x2C,
    0x00, 0x00,
    // 165: entry 4's record: type 0x80, 37 data bytes (166 to 202), 2 skipped bytes (203, 204)
    0x80,
    0x1A, 0x77, 0x9C, 0xC1, 0xE6, 0x00, 0x30, 0x55, 0x7A, 0x9F, 0x7E, 0xE9, 0x0E, 0x33, 0x58, 0x0D,
    0xA2, 0xC7, 0xEC, 0x11, 0xFF, 0x5B, 0x80, 0xA5, 0xCA, 0x7D, 0x14, 0x39, 0x5E, 0x83, 0x0A, 0xCD,
    0xF2, 0x17, 0x3C, 0x1A, 0x86,
    0x00, 0x00,
    // 205: entry 8's record: type 0x07, 20 data bytes (206 to 225), 2 skipped bytes (226, 227)
    0x07,
    0x1A, 0xB8, 0xDD, 0x02, 0x27, 0x00, 0x71, 0x96, 0xBB, 0xE0, 0x7E, 0x2A, 0x4F, 0x74, 0x99, 0x0D,
    0xE3, 0x08, 0x2D, 0x52,
    0x00, 0x00,
    // 228: CRC-16/XMODEM of bytes 0 to 227 = 0xCD4D, low byte first
    0x4D, 0xCD,
};
// clang-format on

constexpr uint16_t kGoldenCrc = 0xCD4D;

// Where no reader looks: the entries' reserved bytes, the header's reserved tail, the gap
// after the header and the gap after each record.
std::vector<size_t> UninterpretedOffsets() {
    std::vector<size_t> offsets;
    for (size_t entry = 0; entry < 9; ++entry) {
        for (size_t k = 1; k <= 3; ++k) offsets.push_back(16 + 8 * entry + k);
    }
    for (size_t offset = 88; offset < 98; ++offset) offsets.push_back(offset);
    for (size_t offset : {163, 164, 203, 204, 226, 227}) offsets.push_back(offset);
    return offsets;
}

std::vector<uint8_t> Slice(size_t from, size_t count) {
    return std::vector<uint8_t>(kGolden.begin() + std::ptrdiff_t(from),
                                kGolden.begin() + std::ptrdiff_t(from + count));
}

TEST_F(ImageVerifyTest, GoldenImageIsAccepted) {
    ASSERT_EQ(kGolden.size(), 230u);
    const std::string path = Write(kGolden);
    const Outcome outcome = Verify(path);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(Contains(outcome.trace, kReadOk)) << outcome.trace;
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_TRUE(outcome.dates.empty());

    const ImageVerdict verdict = CheckImageFile(path);
    EXPECT_EQ(verdict.fault, ImageFault::None) << verdict.detail;
    EXPECT_EQ(verdict.computedCrc, kGoldenCrc);
    EXPECT_EQ(verdict.storedCrc, kGoldenCrc);
}

TEST_F(ImageVerifyTest, GoldenImageReportShowsItsLayout) {
    const std::string path = Write(kGolden);
    const std::string report =
        imagetool::DescribeImage(path, imagetool::InspectImage(kGolden), CheckImageFile(path));
    for (const char* line : {
             "(230 bytes)",
             "date: 2011-11-02\n",
             "version: 2.10.07\n",
             "kind: 0\n",
             "entry 0: absent (present 0x00), length 0\n",
             "entry 1: present, length 64, record at 98, type 0x02 (expected 0x02)\n",
             "entry 4: present, length 37, record at 165, type 0x80 (expected 0x80)\n",
             "entry 7: absent (present 0x00), length 0\n",
             "entry 8: present, length 20, record at 205, type 0x07 (expected 0x07)\n",
             "crc: stored 0xCD4D, computed 0xCD4D\n",
             "validation: accepted\n",
         }) {
        EXPECT_TRUE(Contains(report, line)) << line << " not in:\n" << report;
    }
}

TEST_F(ImageVerifyTest, ImageToolBuildsTheGoldenImage) {
    imagetool::ImageRecipe recipe;
    recipe.year = 2011;
    recipe.month = 11;
    recipe.day = 2;
    recipe.version = "2.10.07";
    recipe.segments = {{1, Slice(99, 64)}, {4, Slice(166, 37)}, {8, Slice(206, 20)}};
    EXPECT_EQ(imagetool::BuildImage(recipe), kGolden);
}

TEST_F(ImageVerifyTest, BytesNoReaderInterpretsAreIgnored) {
    std::vector<uint8_t> bytes = kGolden;
    for (size_t offset : UninterpretedOffsets()) bytes[offset] = 0xA5;
    imagetool::FixCrcTrailer(bytes);
    EXPECT_EQ(Verify(Write(bytes)).result, 1);
}

}  // namespace
