// How the validator walks the header's entries and the records, and files too short for
// what their header describes.

#include "ImageVerifyFixture.h"

namespace {

using imagetool::BuildImage;
using imagetool::ImageRecipe;
using imagetool::SegmentRecipe;

SegmentRecipe Segment(int entry, size_t size) {
    return {entry, std::vector<uint8_t>(size, 0x3C)};
}

TEST_F(ImageVerifyTest, HundredByteImageWithoutSegmentsIsAccepted) {
    const std::vector<uint8_t> bytes = BuildImage(ImageRecipe());
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(Verify(Write(bytes)).result, 1);
}

// Only 1 means present: no record is read for any other value and nothing is counted.
TEST_F(ImageVerifyTest, PresentValuesOtherThanOneAreAbsent) {
    for (uint8_t present : {uint8_t(0), uint8_t(2), uint8_t(0xFF)}) {
        SCOPED_TRACE("present " + std::to_string(present));
        ImageRecipe recipe;
        SegmentRecipe absent = Segment(0, 0);
        absent.present = present;
        recipe.segments = {absent, Segment(3, 40)};
        const std::vector<uint8_t> bytes = BuildImage(recipe);
        ASSERT_EQ(bytes.size(), 100u + 43u);
        EXPECT_EQ(Verify(Write(bytes)).result, 1);
    }
}

TEST_F(ImageVerifyTest, PresentEntryOfLengthZeroHasAThreeByteRecord) {
    ImageRecipe recipe;
    recipe.segments = {Segment(1, 20), Segment(5, 0)};
    const std::vector<uint8_t> bytes = BuildImage(recipe);
    ASSERT_EQ(bytes.size(), 100u + 23u + 3u);
    EXPECT_EQ(Verify(Write(bytes)).result, 1);
}

// The transfer sends an entry by its length alone and reads the records back to back; an
// image on which it and the validator disagree would put the wrong bytes on the card.
TEST_F(ImageVerifyTest, EntriesTheTransferWouldReadDifferentlyAreRejected) {
    struct Case {
        const char* name;
        std::vector<SegmentRecipe> segments;
    };
    SegmentRecipe absentWithLength = Segment(2, 0);
    absentWithLength.present = 0;
    absentWithLength.length = 512;
    const Case cases[] = {
        {"absent entry with a length", {Segment(1, 30), absentWithLength}},
        {"zero-length record before a sent one", {Segment(1, 0), Segment(4, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRecipe recipe;
        recipe.segments = c.segments;
        ExpectRejected(Verify(recipe), kLengthTrace, kLengthError);
    }
}

TEST_F(ImageVerifyTest, ZeroLengthRecordsAfterTheLastSentOneAreHarmless) {
    ImageRecipe recipe;
    recipe.segments = {Segment(1, 30), Segment(4, 0), Segment(8, 0)};
    EXPECT_EQ(Verify(recipe).result, 1);
}

struct ShortCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool crcStepRuns;
};

std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes) {
    imagetool::FixCrcTrailer(bytes);
    return bytes;
}

// A header whose entry 0 is present with `length`, followed by `dataBytes` bytes and the
// trailer.
std::vector<uint8_t> Truncated(uint32_t length, size_t recordBytes) {
    ImageRecipe recipe;
    SegmentRecipe segment = Segment(0, recordBytes);
    segment.length = length;
    recipe.segments = {segment};
    return BuildImage(recipe);
}

// Each is rejected with the length message, without reading outside the file (the block
// is exactly the file's size, so ASan would see a stray read).
TEST_F(ImageVerifyTest, FilesShorterThanTheirHeaderSaysAreLengthErrors) {
    std::vector<uint8_t> header = BuildImage(ImageRecipe());
    header[16] = 1;  // entry 0 present, no record follows
    const ShortCase cases[] = {
        {"empty file", {}, false},
        {"one byte", {0x00}, false},
        {"two bytes, zero CRC", {0x00, 0x00}, true},
        {"half a header", WithCrc(std::vector<uint8_t>(50, 0x00)), true},
        {"99 bytes", WithCrc(std::vector<uint8_t>(99, 0x00)), true},
        {"record starts in the trailer", WithCrc(header), true},
        {"record longer than the file", Truncated(1000, 10), true},
        {"length near 4 GiB", Truncated(0xFFFFFFF0u, 10), true},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Verify(Write(c.bytes));
        ExpectRejected(outcome, kLengthTrace, kLengthError);
        EXPECT_EQ(Contains(outcome.trace, kReadOk), c.crcStepRuns);
    }
}

}  // namespace
