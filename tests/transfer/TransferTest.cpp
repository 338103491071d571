// The transfer's handshake, chunking, progress and its ways out through the port and the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/FailureLabels.h"
#include "common/SharedState.h"
#include "link/ImageTransfer.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "link/WorkerThread.h"
#include "transfer/CardFixture.h"
#include "transfer/SpyPort.h"

namespace {

using cardsim::Reply;

// Runs DownloadImage against a simulated card and compares what both ends recorded: the window
// keeps status texts and posted messages, the card keeps the frames it received. Payload size,
// address table, replies and image file are inputs of the transfer, so a test sets them before the
// call. A port or card is lost from a window event hook, which is keyed to a status text and so
// strikes at a known step.
class TransferTest : public CardTest {
  protected:
    // The card answers the final datagram with 0x02, so that no test ends the process.
    void StartFailingCard(const std::function<void(cardsim::CardConfig&)>& change = {}) {
        // The final reply is set first and `change` runs after it, so a test may replace that
        // reply too. The default `change` is an empty std::function, and calling it would throw,
        // hence the check.
        StartCard([&](cardsim::CardConfig& config) {
            config.replies.SetFinal(Reply::Code(card::DL_REPLY_ERROR2));
            if (change) change(config);
        });
    }
    // Closes the port from the window's side when the status line shows `text`.
    void CloseOnStatus(const platform::SerialPortHandle& port, const std::string& text) {
        // The hook holds its own copies of the handle and the text, since it stays installed after
        // this method returns.
        m_window.SetOnEvent([port, text](const WindowEvent& event) {
            if (event.kind == WindowEvent::Kind::ControlText &&
                event.controlId == IDC_STATUS_LINE && event.text == text) {
                port->Close();
            }
        });
    }
    std::vector<int> ProgressValues() const {
        std::vector<int> out;
        for (const WindowEvent& event : m_window.Messages(WM_DL_PROGRESS)) {
            out.push_back(int(event.wParam));
        }
        return out;
    }
};

TEST_F(TransferTest, StatusTextsOfOneDatagram) {
    // A fatal assertion in a helper leaves the helper but not the test; the wrapper stops the test
    // too, so it does not go on without a card.
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, {0x42})};
    const std::string image = WriteImage(recipe);

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);

    std::vector<std::string> texts = m_window.StatusTexts();
    // How often the handshake repeats its texts depends on timing, so the exact comparison begins
    // at the text that closes it. Of the texts before, just the first two are compared, further
    // down.
    const auto handshakeEnd = std::find(texts.begin(), texts.end(), "ReadFile check successfully");
    ASSERT_NE(handshakeEnd, texts.end());
    EXPECT_EQ(std::vector<std::string>(handshakeEnd, texts.end()),
              (std::vector<std::string>{
                  "ReadFile check successfully", "下载数据.....", "process:1",
                  "下载数据.....(已下载0字节[共1字节])", "dl:WriteFile begin", "dl:WriteFile, 0, 0",
                  "process:2", "dl:ReadFile, 1, 0", "dl:ReadFile return, 2, 0",
                  "dl:check return from varro, 5, 0", "dl:check ok, 5, 0", "dl:WriteFile over",
                  "下载数据.....(已下载1字节[共1字节])", "111", "222", "333"}));
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2),
              (std::vector<std::string>{"ReadFile from varro card", "ReadFile over"}));
}

TEST_F(TransferTest, PercentageIsTruncatedTowardZero) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    g_nPayloadSize.store(29);
    imagetool::ImageRecipe recipe;
    // The sizes add up to 100 bytes, so byte counts and percentages would coincide without
    // rounding. The chunks are 29, then 29, 29 and 13, with running totals of 29, 58, 87 and 100.
    recipe.segments = {Segment(0, Pattern(29, 1)), Segment(1, Pattern(71, 2))};
    const std::string image = WriteImage(recipe);

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    // 0.29 * 100 and 0.58 * 100 lie just below 29 and 58 in double precision.
    EXPECT_EQ(ProgressValues(), (std::vector<int>{28, 57, 87, 100}));
}

// Chunks of the full payload size; each segment at its own address; the final datagram after.
TEST_F(TransferTest, SegmentsAreSentInFullSizeChunksAtTheirAddresses) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    constexpr uint32_t kPayload = 0x40;
    g_nPayloadSize.store(kPayload);
    SegmentAddressTable.SetLoadAddr(4, 0x00470000);  // right after entry 1's first chunks
    imagetool::ImageRecipe recipe;
    // Entry 1 holds 0x60 bytes and takes two chunks, the second half filled; entry 4 takes one for
    // its single byte; entry 7 holds exactly 0x80 bytes and takes two, with no empty third. That
    // gives the five expected frames.
    recipe.segments = {Segment(1, Pattern(kPayload * 3 / 2, 3)), Segment(4, {0x99}),
                       Segment(7, Pattern(2 * kPayload, 4))};
    const std::string image = WriteImage(recipe);

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);

    struct Expected {
        uint8_t type;
        uint32_t loadAddr;
        uint32_t runAddr;
    };
    const Expected expected[] = {
        {0x02, 0x00460000, 0x20700000}, {0x02, 0x00460040, 0x20700000},
        {0x80, 0x00470000, 0x20280000}, {0x06, 0x03E80000, 0xFFFFFFFF},
        {0x06, 0x03E80040, 0xFFFFFFFF},
    };
    const std::vector<cardsim::FrameRecord> frames = DataFrames();
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].type, expected[i].type);
        EXPECT_EQ(frames[i].loadAddr, expected[i].loadAddr);
        EXPECT_EQ(frames[i].runAddr, expected[i].runAddr);
        // Holds for short chunks too: the last 0x20 bytes of entry 1 and the single byte of entry
        // 4 still travel in a payload of 0x40.
        EXPECT_EQ(frames[i].payloadLength, kPayload);
    }
    const std::vector<cardsim::FrameRecord> finals = FinalFrames();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].loadAddr, 0u);
    EXPECT_EQ(finals[0].runAddr, 0xFFFFFFFFu);  // entry 7, the last segment sent
    EXPECT_EQ(finals[0].payloadLength, 1u);
}

TEST_F(TransferTest, FinalDatagramKeepsLastSegmentsRunAddress) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    // Differs from the 0x20280000 that the test above expects for entry 4, so the final datagram
    // can have this value only from the changed table.
    SegmentAddressTable.SetRunAddr(4, 0x20290000);
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(0, {1, 2, 3}), Segment(4, {4, 5})};
    const std::string image = WriteImage(recipe);

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    const std::vector<cardsim::FrameRecord> finals = FinalFrames();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].runAddr, 0x20290000u);
}

TEST_F(TransferTest, ImageWithoutSegmentsSendsOnlyTheFinalDatagram) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    const std::string image = WriteImage(imagetool::ImageRecipe{});

    // No segment supplies a run address here, so the final datagram carries kNoRunAddress.
    // Progress is posted per chunk, and without chunks the connection message stands alone.
    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    EXPECT_TRUE(DataFrames().empty());
    ASSERT_EQ(FinalFrames().size(), 1u);
    EXPECT_EQ(FinalFrames()[0].runAddr, card::kNoRunAddress);
    EXPECT_TRUE(ProgressValues().empty());
    EXPECT_EQ(PostedMessages(m_window), (std::vector<Posted>{Connected()}));
}

// A length that is negative as a signed number marks an absent segment: nothing is read or
// sent for it, yet it counts in the total.
TEST_F(TransferTest, SegmentsWithoutPositiveLengthAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    imagetool::ImageRecipe recipe;
    // The absent segment comes first, so the transfer has to step over it and still reach entry 4,
    // whose type 0x80 is checked below.
    imagetool::SegmentRecipe negative = Segment(0, {});
    negative.present = 0;
    negative.length = 0x80000000;
    recipe.segments = {negative, Segment(4, {7, 8, 9})};
    const std::string image = WriteImage(recipe);

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    const std::vector<cardsim::FrameRecord> frames = DataFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, 0x80);
    // The total is -2147483648 + 3 = -2147483645, and 3 * 100 divided by that is a tiny negative
    // fraction, which truncation turns into 0.
    EXPECT_EQ(ProgressValues(), (std::vector<int>{0}));  // 3 of a negative total
}

TEST_F(TransferTest, LateHandshakeAnswerKeepsOneReadOutstanding) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard([](cardsim::CardConfig& config) {
        config.readyDelayMs = 2000;  // 200 ms at the test time scale: many handshake passes
    }));
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, {0x42})};
    const std::string image = WriteImage(recipe);
    auto spy = std::make_shared<SpyPort>(OpenSlot0Port());

    EXPECT_EQ(DownloadImage(spy, &m_window, image, 0), 0);

    const cardsim::Transcript transcript = m_card->GetTranscript();
    // At least three handshake bytes went out before the card was ready, yet one read waited
    // through those passes. Starting a read on each pass would raise both of the spy's counts
    // below.
    EXPECT_GE(transcript.handshakeBytesIgnored, 3);
    EXPECT_EQ(transcript.handshakeReplies, 1);
    EXPECT_EQ(spy->ReadsStartedWhilePending(), 0);
    // One handshake read, one per data datagram, one for the final datagram.
    EXPECT_EQ(spy->ReadsStarted(), 3);
    EXPECT_EQ(DataFrames().size(), 1u);
    EXPECT_EQ(transcript.badFrames, 0);
}

TEST_F(TransferTest, PortGoneDuringHandshakeFailsTheUpgrade) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard([](cardsim::CardConfig& config) {
        config.readyDelayMs = 1000000;  // never ready
    }));
    const std::string image = WriteImage(imagetool::ImageRecipe{});
    const platform::SerialPortHandle port = OpenSlot0Port();
    // This text belongs to a handshake pass that got no answer, so the port closes between two
    // passes and the next handshake write is the call that fails.
    CloseOnStatus(port, "ReadFile over");

    EXPECT_EQ(DownloadImage(port, &m_window, image, 0), 0);
    EXPECT_EQ(m_window.StatusTexts().back(), "WriteFile error first time");
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeFailed);
    EXPECT_TRUE(PostedMessages(m_window).empty());
    EXPECT_EQ(g_strSlotPort.Get(0), m_downloadPortName);
}

TEST_F(TransferTest, CardUnpluggedDuringHandshakeFailsTheUpgrade) {
    ASSERT_NO_FATAL_FAILURE(
        StartFailingCard([](cardsim::CardConfig& config) { config.readyDelayMs = 1000000; }));
    const std::string image = WriteImage(imagetool::ImageRecipe{});
    // The raw pointer leaves ownership with m_card. Unplugging acts from the device's side, where
    // the test above closes the handle itself; both must end in the same text and state.
    cardsim::SimulatedCard* card = m_card.get();
    m_window.SetOnEvent([card](const WindowEvent& event) {
        if (event.text == "ReadFile over") card->Unplug();
    });

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    EXPECT_EQ(m_window.StatusTexts().back(), "WriteFile error first time");
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeFailed);
}

// The card is being written from the first data datagram to the final reply: the flag that
// keeps a stray key from ending the process says so, and no longer.
struct DownloadingCase {
    const char* name;
    std::optional<Reply> secondReply;
    std::vector<std::string> flaggedAt;  // the status texts shown while the flag was set
};

void PrintTo(const DownloadingCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadingFlagTest : public TransferTest,
                            public ::testing::WithParamInterface<DownloadingCase> {};

TEST_P(DownloadingFlagTest, SpansTheDataDatagramsUpToTheEnd) {
    const DownloadingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartFailingCard([&](cardsim::CardConfig& config) {
        // Replies are numbered by datagram from 1, so with 0x200 bytes in chunks of 0x100 this one
        // answers the last chunk.
        if (c.secondReply) config.replies.Set(2, *c.secondReply);
    }));
    g_nPayloadSize.store(0x100);
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, Pattern(0x200, 3))};
    const std::string image = WriteImage(recipe);
    std::vector<std::string> flaggedAt;
    m_window.SetOnEvent([&](const WindowEvent& event) {
        // "ReadFile over" comes from the handshake and "333" from after the flag's end. Both are
        // watched so that a flag raised too early or lowered too late adds an entry and fails the
        // comparison.
        const bool watched = event.text == "dl:WriteFile begin" || event.text == "111" ||
                             event.text == "222" || event.text == "333" ||
                             event.text == "ReadFile over";
        if (event.controlId == IDC_STATUS_LINE && watched && g_bDownloading.load()) {
            flaggedAt.push_back(event.text);
        }
    });

    EXPECT_EQ(DownloadImage(OpenSlot0Port(), &m_window, image, 0), 0);
    EXPECT_EQ(flaggedAt, c.flaggedAt);
    EXPECT_FALSE(g_bDownloading.load());
}

// Both cases begin two data writes. With a final reply the flag lasts through "222" and is down at
// "333"; with the second reply silent, it is not seen again after the second write begins.
INSTANTIATE_TEST_SUITE_P(
    Ends, DownloadingFlagTest,
    ::testing::Values(DownloadingCase{"FinalReply",
                                      std::nullopt,
                                      {"dl:WriteFile begin", "dl:WriteFile begin", "111", "222"}},
                      DownloadingCase{"LinkError",
                                      Reply::Silent(),
                                      {"dl:WriteFile begin", "dl:WriteFile begin"}}),
    [](const ::testing::TestParamInfo<DownloadingCase>& info) {
        return std::string(info.param.name);
    });

// A data write that finds the port gone: a card pulled out is a link error, as a reply read
// that delivers nothing; a worker that the supervisor resets says nothing, since the process
// ends with it.
struct GonePortCase {
    const char* name;
    bool byReset;  // else the card is pulled out
    std::vector<Posted> messages;
};

void PrintTo(const GonePortCase& c, std::ostream* out) {
    *out << c.name;
}

class DataWriteToGonePortTest : public TransferTest,
                                public ::testing::WithParamInterface<GonePortCase> {};

TEST_P(DataWriteToGonePortTest, EndsTheTransferAsTheCauseDecides) {
    const GonePortCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartFailingCard());
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, {0x42})};
    const std::string image = WriteImage(recipe);
    const platform::SerialPortHandle port = OpenSlot0Port();
    cardsim::SimulatedCard* card = m_card.get();
    // Strikes after the handshake and before the write, so the first data write is the call that
    // finds the port gone.
    m_window.SetOnEvent([&c, card](const WindowEvent& event) {
        if (event.kind != WindowEvent::Kind::ControlText || event.controlId != IDC_STATUS_LINE ||
            event.text != "dl:WriteFile begin") {
            return;
        }
        if (c.byReset) {
            ResetSlot(0, true);
        } else {
            card->Unplug();
        }
    });

    // On a worker thread of slot 0, as the supervisor's reset finds it.
    std::promise<void> recorded;
    // Holds the worker back until its handle is in g_hSlotThread. Start returns the handle while
    // the thread may already be running, and a transfer that ran ahead could reach the reset with
    // an empty slot.
    std::shared_future<void> slotRecorded = recorded.get_future().share();
    int result = -1;
    const WorkerThreadHandle worker = WorkerThread::Start([&] {
        slotRecorded.wait();
        result = DownloadImage(port, &m_window, image, 0);
        return uint32_t(0);
    });
    g_hSlotThread.Set(0, worker);
    recorded.set_value();
    // `result` is a plain int written by the worker, so it is read after the join. The join has a
    // limit, so a transfer that hangs fails here.
    ASSERT_TRUE(worker->JoinFor(20000));

    EXPECT_EQ(result, 0);
    // This text precedes the write, so the failed write adds none of its own. The state also stays
    // accepted, unlike after a failed handshake, which sets kUpgradeFailed.
    EXPECT_EQ(m_window.StatusTexts().back(), "dl:WriteFile, 0, 0");
    EXPECT_EQ(PostedMessages(m_window), c.messages);
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
    EXPECT_TRUE(m_window.EventsOf(WindowEvent::Kind::StandardBox).empty());
    EXPECT_TRUE(m_window.EventsOf(WindowEvent::Kind::CaptionedBox).empty());
    EXPECT_TRUE(DataFrames().empty());
    EXPECT_FALSE(IsFileOpenInProcess(image));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, DataWriteToGonePortTest,
    ::testing::Values(GonePortCase{"CardPulledOut", false, {Connected(), LinkError()}},
                      GonePortCase{"WorkerReset", true, {Connected()}}),
    [](const ::testing::TestParamInfo<GonePortCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(TransferTest, AbortedReplyReadEndsQuietly) {
    ASSERT_NO_FATAL_FAILURE(StartFailingCard(
        [](cardsim::CardConfig& config) { config.replies.Set(1, Reply::Silent()); }));
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, {0x42})};
    const std::string image = WriteImage(recipe);
    const platform::SerialPortHandle port = OpenSlot0Port();
    CloseOnStatus(port, "dl:ReadFile return, 2, 0");

    EXPECT_EQ(DownloadImage(port, &m_window, image, 0), 0);
    // Closing the port under the pending read gives a text of its own and posts no link error,
    // where a card that stays silent on an open port does lead to one.
    EXPECT_EQ(m_window.StatusTexts().back(), "dl:ReadFile return error1, 3, 0");
    EXPECT_EQ(PostedMessages(m_window), (std::vector<Posted>{Connected()}));
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
}

// The image is re-read at download time: its absence or a short read ends the process.
TEST_F(TransferTest, MissingImageEndsTheProcess) {
    // EXPECT_EXIT runs its block in a child process and matches what the child leaves on stderr.
    // The card is started inside the block, since a forked child does not have the parent's other
    // threads.
    EXPECT_EXIT(
        {
            StartFailingCard();
            DownloadImage(OpenSlot0Port(), &m_window, m_dir.File("no-such-image"), 0);
        },
        ::testing::ExitedWithCode(1), "message box \\[ERROR, stop\\]: 下载文件出现错误");
}

TEST_F(TransferTest, TruncatedImageEndsTheProcess) {
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, Pattern(0x300, 5))};
    std::vector<uint8_t> bytes = imagetool::BuildImage(recipe);
    // The header still promises 0x300 bytes of segment data. Of the 512 bytes kept, 99 come before
    // the data, so 413 of the 768 are there.
    bytes.resize(0x200);
    const std::string image = m_dir.Write("datafile_s", bytes);
    EXPECT_EXIT(
        {
            StartFailingCard();
            DownloadImage(OpenSlot0Port(), &m_window, image, 0);
        },
        ::testing::ExitedWithCode(1), "message box \\[.*, warning\\]: memory malloc error!");
}

// The read that fails comes after two acknowledged chunks: the process ends right after their
// progress, and no third datagram is begun, however far ahead the file was read.
// A line holding `first` and the very next line holding `second`. A matcher, not a regex:
// GoogleTest's regex on Windows has no character classes.
testing::Matcher<const std::string&> LinesInARow(const std::vector<std::string>& lines) {
    return testing::Truly([=](const std::string& err) {
        size_t at = err.find(lines.front());
        if (at == std::string::npos) return false;
        for (size_t k = 1; k < lines.size(); ++k) {
            const size_t next = err.find('\n', at);
            if (next == std::string::npos) return false;
            const size_t end = err.find('\n', next + 1);
            if (err.substr(next + 1, end - next - 1).find(lines[k]) == std::string::npos) {
                return false;
            }
            at = next + 1;
        }
        return true;
    });
}

TEST_F(TransferTest, ImageThatEndsInALaterChunkEndsTheProcessAfterTheChunksBefore) {
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(1, Pattern(0x300, 6))};
    std::vector<uint8_t> bytes = imagetool::BuildImage(recipe);
    bytes.resize(98 + 1 + 0x280);  // header, gap, type byte, two chunks and half of the third
    const std::string image = m_dir.Write("datafile_s", bytes);
    EXPECT_EXIT(
        {
            StartFailingCard();
            g_nPayloadSize.store(0x100);
            DownloadImage(OpenSlot0Port(), &m_window, image, 0);
        },
        ::testing::ExitedWithCode(1),
        LinesInARow({"status: 下载数据.....(已下载512字节[共768字节])",
                     // The trace writes the label's line break as \r\n: its first line.
                     "label 1038: " + std::string(kLabelImageUnreadable)
                                          .substr(0, std::string(kLabelImageUnreadable).find('\r')),
                     ", warning]: memory malloc error!"}));
}

TEST_F(TransferTest, ImageShorterThanItsHeaderEndsTheProcess) {
    // 40 bytes cannot hold the 98 that stand before the first type byte, so reading fails before a
    // segment is reached. The message is the one for a short segment, not the one for a missing
    // file.
    const std::string image = m_dir.Write("datafile_s", std::string(40, '\0'));
    EXPECT_EXIT(
        {
            StartFailingCard();
            DownloadImage(OpenSlot0Port(), &m_window, image, 0);
        },
        ::testing::ExitedWithCode(1), "memory malloc error!");
}

}  // namespace
