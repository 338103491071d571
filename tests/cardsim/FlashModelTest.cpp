/*
 * Drives a model of flash memory through writes at chosen addresses and checks what it then holds:
 * the bytes, the log of writes, the merged extents and the dump file. Pattern makes the data and
 * Write stores it under one fixed type and run address, so the tests vary just the address and the
 * bytes. Each test builds its own FlashModel, so nothing carries over. Several addresses sit close
 * to page ends, where stored pieces have to be split and joined again.
 */
#include <gtest/gtest.h>

#include "ToolSide.h"
#include "cardsim/FlashModel.h"
#include "support/TempDir.h"

namespace {

using cardsim::FlashModel;

// The step 7 shares no factor with 256, so 256 neighbouring bytes all differ and a read shifted by
// a few bytes shows up.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

void Write(FlashModel& flash, uint32_t addr, const Bytes& bytes) {
    flash.Write(0x02, addr, 0x20700000, bytes.data(), bytes.size());
}

TEST(FlashModel, ReadsBackWritesAcrossPagesWithErasedGaps) {
    FlashModel flash;
    // Sixteen bytes end the first page, two whole pages follow, and 1792 bytes reach into the
    // fourth.
    const Bytes first = Pattern(10000, 1);  // crosses page boundaries
    const Bytes second = Pattern(16, 99);
    Write(flash, 0x00460FF0, first);
    Write(flash, 0x02C80000, second);

    EXPECT_EQ(flash.ReadFlash(0x00460FF0, first.size()), first);
    EXPECT_EQ(flash.ReadFlash(0x02C80000, second.size()), second);
    // Starts two bytes before the write, because unwritten flash must read as 0xFF, the erased
    // state.
    const Bytes around = flash.ReadFlash(0x00460FEE, 4);
    EXPECT_EQ(around, (Bytes{0xFF, 0xFF, first[0], first[1]}));
    EXPECT_TRUE(flash.IsWritten(0x00460FF0, first.size()));
    EXPECT_FALSE(flash.IsWritten(0x00460FF0, first.size() + 1));

    ASSERT_EQ(flash.Writes().size(), 2u);
    EXPECT_EQ(flash.Writes()[0].loadAddr, 0x00460FF0u);
    EXPECT_EQ(flash.Writes()[0].runAddr, 0x20700000u);
    EXPECT_EQ(flash.Writes()[0].length, first.size());
}

TEST(FlashModel, LaterWritesWinAndExtentsMerge) {
    FlashModel flash;
    Write(flash, 0x1000, Bytes(8, 0xAA));
    Write(flash, 0x1008, Bytes(8, 0xBB));  // adjacent: one extent
    Write(flash, 0x1004, Bytes(2, 0xCC));  // overwrites inside
    Write(flash, 0x3000, Bytes(1, 0xDD));

    EXPECT_EQ(flash.ReadFlash(0x1002, 6), (Bytes{0xAA, 0xAA, 0xCC, 0xCC, 0xAA, 0xAA}));
    const std::vector<cardsim::FlashExtent> extents = flash.Extents();
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].addr, 0x1000u);
    EXPECT_EQ(extents[0].length, 16u);
    EXPECT_EQ(extents[1].addr, 0x3000u);
    EXPECT_EQ(extents[1].length, 1u);
}

TEST(FlashModel, WholePagesAndPartialOnesJoinIntoOneExtent) {
    FlashModel flash;
    const Bytes big = Pattern(3 * 4096, 5);  // the end of a page, two whole ones, most of one
    // Offset 0xFC3 leaves 61 bytes in the first page. After two whole pages the last 4035 bytes
    // end at offset 0xFC3 again, so 61 more fill that page.
    Write(flash, 0x00460FC3, big);
    Write(flash, 0x00460FC3 + 3 * 4096, Bytes(61, 0x11));  // adjacent, fills that page
    Write(flash, 0x00463FC3 + 62, Bytes(3, 0x22));         // after a one-byte hole

    const std::vector<cardsim::FlashExtent> extents = flash.Extents();
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].addr, 0x00460FC3u);
    EXPECT_EQ(extents[0].length, 3u * 4096 + 61);
    EXPECT_EQ(extents[1].addr, 0x00463FC3u + 62);
    EXPECT_EQ(extents[1].length, 3u);
    EXPECT_EQ(flash.ReadFlash(0x00460FC3, big.size()), big);
    EXPECT_TRUE(flash.IsWritten(0x00460FC3, big.size() + 61));
    EXPECT_FALSE(flash.IsWritten(0x00460FC3, big.size() + 62));
    // Reads from 0x00463FFF over the page end: the last 0x11, the hole at 0x00464000, then two of
    // the three 0x22.
    EXPECT_EQ(flash.ReadFlash(0x00463FC3 + 60, 4), (Bytes{0x11, 0xFF, 0x22, 0x22}));
}

TEST(FlashModel, StoresNothingBeyondTheAddressSpace) {
    FlashModel flash;
    // Two addresses are left below 2^32, so the last two bytes are cut off and the log keeps the
    // shortened length.
    Write(flash, 0xFFFFFFFE, Bytes{1, 2, 3, 4});
    EXPECT_EQ(flash.ReadFlash(0xFFFFFFFE, 4), (Bytes{1, 2, 0xFF, 0xFF}));
    EXPECT_EQ(flash.Writes()[0].length, 2u);
}

TEST(FlashModel, DumpsTheWrittenSpan) {
    TempDir dir;
    FlashModel flash;
    Write(flash, 0x00100000, Bytes{1, 2});
    Write(flash, 0x00100004, Bytes{5});
    std::string message;
    ASSERT_TRUE(flash.DumpToFile(dir.File("flash.bin"), message)) << message;
    EXPECT_EQ(ReadFileBytes(dir.File("flash.bin")), (Bytes{1, 2, 0xFF, 0xFF, 5}));
    EXPECT_NE(message.find("0x00100000"), std::string::npos) << message;
}

TEST(FlashModel, RefusesADumpTooLargeOrUnwritable) {
    TempDir dir;
    FlashModel flash;
    Write(flash, 0, Bytes{1});
    std::string message;
    EXPECT_FALSE(flash.DumpToFile(dir.File("no/such/folder/flash.bin"), message));
    EXPECT_NE(message.find("cannot create"), std::string::npos) << message;

    // The size limit goes by the span, not by the bytes stored: two single bytes now stretch over
    // 3840 MiB.
    Write(flash, 0xF0000000, Bytes{2});
    EXPECT_FALSE(flash.DumpToFile(dir.File("flash.bin"), message));
    EXPECT_NE(message.find("MiB"), std::string::npos) << message;
}

}  // namespace
