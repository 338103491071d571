// A completed download ends the process, so it runs in a child: the child checks the card's
// flash and everything else when the completion box comes up, and says so on stderr before
// the transfer ends the process.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "image/FlashConfig.h"
#include "link/ImageTransfer.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "transfer/CardFixture.h"

namespace {

constexpr char kCompletedText[] = "固件升级完成.\r\n请重新插拔数据卡!";
// EXPECT_EXIT looks for this text in the child's stderr. Exit code 0 alone says that the process
// ended, not that the checks held.
constexpr char kVerified[] = "DOWNLOAD VERIFIED";

using Bytes = std::vector<uint8_t>;

// The range is half open: Slice(s7, 259, 512) gives 253 bytes.
Bytes Slice(const Bytes& data, size_t from, size_t to) {
    return Bytes(data.begin() + long(from), data.begin() + long(to));
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

struct FlashRegion {
    uint32_t addr;
    Bytes bytes;
};

struct Download {
    std::string config;  // sumsang.cfg
    std::vector<imagetool::SegmentRecipe> segments;
    std::vector<FlashRegion> flash;  // every byte the card must hold afterwards, nothing else
    std::vector<int> progress;       // empty: not checked
};

class TransferCompletionTest : public CardTest {
  protected:
    // Runs in the child: never returns.
    void RunAndVerify(const Download& download) {
        m_dir.Write("sumsang.cfg", download.config);
        // Loaded before the port is opened, because OpenSlot0Port takes its snapshot of the
        // segment addresses then. A return from here fails the death test, which expects the
        // process to exit.
        if (CFlashConfig().LoadForVersion("\r\n^HVER:2.00.00\r\n", g_szVersion) != 1) {
            std::fprintf(stderr, "configuration not loaded\n");
            return;
        }
        StartCard();
        imagetool::ImageRecipe recipe;
        recipe.segments = download.segments;
        const std::string image = WriteImage(recipe);
        const platform::SerialPortHandle port = OpenSlot0Port();

        m_window.SetOnEvent([&](const WindowEvent& event) {
            // The table changes once the data phase has begun; the transfer's copy must not.
            if (event.kind == WindowEvent::Kind::WorkerMessage && event.message == WM_DL_PROGRESS) {
                // If the transfer read the table again for later frames, their data would land
                // from 0x07000000 on, and the flash and wire checks in Verify would both fail.
                for (int i = 0; i < kSegmentCount; ++i)
                    SegmentAddressTable.SetLoadAddr(i, 0x7000000);
            }
            if (event.kind == WindowEvent::Kind::StandardBox && event.text == kCompletedText) {
                const std::string failures = Verify(download, *port, image);
                std::fprintf(stderr, "%s\n", failures.empty() ? kVerified : failures.c_str());
            }
        });
        DownloadImage(port, &m_window, image, 0);
        std::fprintf(stderr, "DownloadImage returned\n");
    }

    // Collects failures as text instead of using gtest expectations, since stderr is what carries
    // the child's verdict to the parent. The checks run inside the window's event handler, while
    // the box is being shown.
    std::string Verify(const Download& download, platform::SerialPort& port,
                       const std::string& image) {
        std::string failures;
        auto check = [&failures](bool ok, const std::string& what) {
            if (!ok) failures += "FAILED: " + what + "\n";
        };
        // The card's own record has to be complete before its flash and frame counts are read.
        m_card->WaitUntil([](const cardsim::Transcript& t) { return t.complete; });
        for (const FlashRegion& region : download.flash) {
            check(m_card->ReadFlash(region.addr, region.bytes.size()) == region.bytes,
                  "flash at " + Hex(region.addr));
        }
        const std::vector<cardsim::FlashExtent> extents = m_card->FlashExtents();
        // Together with the lengths below, this catches a stray write outside the expected
        // regions. The extents are compared by index, so Download::flash must list its regions in
        // the order the card reports them; both tests go by ascending address.
        check(extents.size() == download.flash.size(), "flash written only where expected");
        for (size_t i = 0; i < extents.size() && i < download.flash.size(); ++i) {
            check(extents[i].length == download.flash[i].bytes.size(),
                  "extent " + std::to_string(i));
        }
        const cardsim::Transcript transcript = m_card->GetTranscript();
        check(transcript.badFrames == 0 && transcript.finalFrames == 1, "frames well formed");
        const ::testing::AssertionResult wire = WireHoldsReferenceFrames();
        check(bool(wire), std::string("frames on the wire: ") + wire.message());

        std::vector<int> progress;
        for (const WindowEvent& event : m_window.Messages(WM_DL_PROGRESS)) {
            progress.push_back(int(event.wParam));
        }
        std::vector<int> expectedProgress = download.progress;
        // Download::progress ends with the 100 of the last data frame, so a full sequence ends in
        // 100, 100.
        expectedProgress.push_back(100);  // once more after the completion reply
        if (!download.progress.empty()) check(progress == expectedProgress, "progress sequence");
        check(PostedMessages(m_window).front() == Connected(), "connected first");

        check(ClosedByTool(port), "port closed before the box");
        check(!IsFileOpenInProcess(image), "image closed before the box");
        check(m_window.StatusTexts().back() == "下载完成", "status 下载完成 before the box");
        check(g_nUpgradeState.load() == kUpgradeAccepted, "upgrade state untouched");
        return failures;
    }
};

TEST_F(TransferCompletionTest, SmallPayloadFlashHoldsChunksWithTheirFiller) {
    const Bytes s0 = {0xA5};
    const Bytes s1 = Pattern(640, 0x10);  // 2.5 payloads
    const Bytes s7 = Pattern(512, 0x70);  // exactly 2 payloads
    const Bytes s8 = {0x7E, 0x7D, 0x08};
    const Bytes zeros(255, 0x00);
    Download download;
    download.config =
        "ADDR_BEGIN_FILESYS = 0x01000000\r\n"
        "ADDR_BEGIN_KERNEL = 0x00400000\r\n"
        "ADDR_RUNTIME_KERNEL = 0x20000000\r\n"
        "ADDR_BEGIN_NEW1 = 0x00200000\r\n"
        "SIZE_PAYLOAD_DATAGRAM = 0x100\r\n";
    // Seven frames result: one for entry 0, three for entry 1, two for entry 7 and one for entry
    // 8. Entry 8 overwrites the first 3 bytes of the buffer, which still holds bytes 256 to 511 of
    // s7, so its region goes on with s7 from 256 + 3 = 259.
    download.segments = {Segment(0, s0), Segment(1, s1), Segment(7, s7), Segment(8, s8)};
    download.flash = {
        // Entry 8 at the initial ADDR_BEGIN_NEW2: its 3 bytes, then entry 7's leftover.
        {0x00100000, Join({s8, Slice(s7, 259, 512)})},
        {0x00200000, s7},
        // The short third chunk is topped up with the second chunk's tail.
        {0x00400000, Join({Slice(s1, 0, 512), Slice(s1, 512, 640), Slice(s1, 384, 512)})},
        // The first datagram of the transfer: the zeroed buffer fills it.
        {0x01000000, Join({s0, zeros})},
    };
    // Percentages count the segments' own bytes, not the filler, and are rounded down. Of 1 + 640
    // + 512 + 3 = 1156 bytes, 1 gives 0, 257 gives 22, 513 gives 44, 641 gives 55, 897 gives 77,
    // 1153 gives 99 and 1156 gives 100.
    download.progress = {0, 22, 44, 55, 77, 99, 100};
    EXPECT_EXIT(RunAndVerify(download), ::testing::ExitedWithCode(0), kVerified);
}

TEST_F(TransferCompletionTest, DefaultPayloadFlashHoldsChunksWithTheirFiller) {
    const Bytes s1 = Pattern(0x45000, 0x21);
    const Bytes s4 = Pattern(0x10, 0x44);
    Download download;
    // Neither addresses nor a payload size are configured, so the initial ones apply; the expected
    // regions below rest on a payload of 0x20000.
    download.config = "HARDWARE_VERSION = 0x1\r\n";
    download.segments = {Segment(1, s1), Segment(4, s4)};
    // The buffer after the third chunk of s1: its 0x5000 new bytes, then the second chunk from
    // offset 0x5000 on, which is s1 from 0x25000. The single chunk of s4 then replaces the first
    // 0x10 bytes of this and sends the rest again.
    const Bytes tail = Join({Slice(s1, 0x40000, 0x45000), Slice(s1, 0x25000, 0x40000)});
    download.flash = {
        {0x002E0000, Join({s4, Slice(tail, 0x10, 0x20000)})},
        {0x00460000, Join({Slice(s1, 0, 0x40000), tail})},
    };
    // The total is 0x45010 = 282640 bytes. The frames bring the count to 131072 (46), 262144 (92),
    // 282624 (99, rounded down) and 282640 (100).
    download.progress = {46, 92, 99, 100};
    EXPECT_EXIT(RunAndVerify(download), ::testing::ExitedWithCode(0), kVerified);
}

}  // namespace
