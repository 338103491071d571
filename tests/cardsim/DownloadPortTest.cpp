// The download port on each link (in process, and over a real pty and the real serial
// backend): handshake, datagrams, scripted replies, disconnects and the flash they land in.

#include <gtest/gtest.h>

#include "ToolSide.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"
#include "support/ProcessState.h"

namespace {

using cardsim::CardConfig;
using cardsim::CardMode;
using cardsim::Reply;
using cardsim::SimulatedCard;
using cardsim::Transcript;

// An answer is five bytes with the code in the second one and zeros elsewhere; the four constants
// differ in that byte alone.
const Bytes kReady = {0x00, card::DL_REPLY_READY, 0x00, 0x00, 0x00};
const Bytes kAck = {0x00, card::DL_REPLY_ACK, 0x00, 0x00, 0x00};
const Bytes kResend = {0x00, card::DL_REPLY_RESEND, 0x00, 0x00, 0x00};
const Bytes kDone = {0x00, card::DL_REPLY_DONE, 0x00, 0x00, 0x00};
constexpr uint32_t kKernelLoad = 0x00460000;
constexpr uint32_t kKernelRun = 0x20700000;
// How long a test waits before it takes silence as the answer. A longer bound slows every such
// check, and a shorter one could miss a late byte.
constexpr uint32_t kNoAnswerBoundMs = 100;

// Builds a frame that can be recognised by its index: index 2 goes to address 0x00460200 with
// payload 02 7E 7D A2. Addresses are 0x100 apart, so frames never overlap in flash. The payload
// contains 0x7E, the flag byte on the wire, so each frame also tests that the framing protects it.
Bytes DataFrame(int index) {
    return Frame(0x02, kKernelLoad + uint32_t(index) * 0x100, kKernelRun,
                 {uint8_t(index), 0x7E, 0x7D, uint8_t(0xA0 + index)});
}

// Ends a download. Its load address is 0 because its content is not written to flash.
Bytes FinalFrame() {
    return Frame(card::kFinalDatagramType, 0, kKernelRun, {0x00});
}

class DownloadPortTest : public ::testing::TestWithParam<cardsim::Link> {
  protected:
    void SetUp() override {
        ResetProcessState();
        // Changed before any card exists. Tests add their own settings to the same member and then
        // pass it to the card's constructor.
        config.initialMode = CardMode::Download;
    }
    void TearDown() override { ResetProcessState(); }

    // Starts the card in download mode, opens its port and completes the handshake.
    platform::SerialPortHandle Connect(SimulatedCard& card) {
        EXPECT_TRUE(card.Start()) << card.LastError();
        platform::SerialPortHandle port = OpenCardPort(card, CardMode::Download);
        EXPECT_TRUE(port);
        // A failed open is already reported above; the check keeps the handshake from using an
        // empty handle.
        if (port) {
            EXPECT_EQ(Handshake(*port), kReady);
        }
        return port;
    }

    // Sends a frame and reads the 5-byte answer (fewer when the card sends fewer).
    static Bytes Exchange(platform::SerialPort& port, const Bytes& frame) {
        // A failed write gives an empty answer, which fails the caller's comparison with a full
        // reply instead of waiting for one.
        if (!WriteBytes(port, frame)) return {};
        return ReadSome(port, card::kReplySize);
    }

    // Sends a frame and expects exactly `expected` back: a short answer or none is waited
    // for only briefly once its bytes are in.
    static void ExpectAnswer(platform::SerialPort& port, const Bytes& frame,
                             const Bytes& expected) {
        // ASSERT leaves this helper and not the calling test, so the test goes on with its next
        // step even after a failure here.
        ASSERT_TRUE(WriteBytes(port, frame));
        if (!expected.empty()) {
            EXPECT_EQ(ReadSome(port, expected.size()), expected);
        }
        // A full five-byte answer needs no further wait. For a two-byte answer, the two bytes are
        // read first and then nothing more may come for 100 ms.
        if (expected.size() < card::kReplySize) {
            EXPECT_TRUE(ReadSome(port, 1, kNoAnswerBoundMs).empty());
        }
    }

    CardConfig config;
};

TEST_P(DownloadPortTest, IgnoresTheHandshakeUntilReady) {
    config.readyDelayMs = 1000;  // far beyond the first handshake byte
    SimulatedCard card(config, GetParam());
    ASSERT_TRUE(card.Start());
    platform::SerialPortHandle port = OpenCardPort(card, CardMode::Download);
    ASSERT_TRUE(port);
    // A single byte sent while the card is still not ready: it must be dropped, not remembered and
    // answered later.
    ASSERT_TRUE(WriteBytes(*port, {card::kHandshakeByte}));
    EXPECT_TRUE(ReadSome(*port, card::kReplySize, kNoAnswerBoundMs).empty());
    EXPECT_EQ(Handshake(*port), kReady);

    const Transcript transcript = card.GetTranscript();
    // At least one, not exactly one: the handshake that follows may send more bytes before the
    // card is ready, and those are ignored too.
    EXPECT_GE(transcript.handshakeBytesIgnored, 1);
    EXPECT_EQ(transcript.handshakeReplies, 1);
    // Later 0x7E bytes are flags now, not handshakes.
    ASSERT_TRUE(WriteBytes(*port, {0x7E, 0x7E, 0x7E}));
    EXPECT_TRUE(ReadSome(*port, 1, kNoAnswerBoundMs).empty());
    EXPECT_EQ(card.GetTranscript().handshakeReplies, 1);
}

TEST_P(DownloadPortTest, FramesSplitAtEveryPointLandAtTheirAddresses) {
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    const Bytes sample = DataFrame(0);
    // Split 0 puts an empty write in front of the whole frame; later splits move the cut one byte
    // further, through flags, header, payload and checksum.
    for (size_t split = 0; split <= sample.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        // Each split uses its own index and so its own address, which lets the flash check below
        // tell which split went wrong.
        const Bytes frame = DataFrame(int(split));
        ASSERT_TRUE(WriteBytes(*port, Bytes(frame.begin(), frame.begin() + split)));
        ASSERT_EQ(Exchange(*port, Bytes(frame.begin() + split, frame.end())), kAck);
    }
    for (size_t i = 0; i <= sample.size(); ++i) {
        const uint8_t n = uint8_t(i);
        // Reads five bytes where four were written: the fifth must still be erased, which shows
        // that no flag or checksum byte was stored with the payload.
        EXPECT_EQ(card.ReadFlash(kKernelLoad + uint32_t(i) * 0x100, 5),
                  (Bytes{n, 0x7E, 0x7D, uint8_t(0xA0 + n), cardsim::FlashModel::kErased}));
    }
    const std::vector<cardsim::FlashWrite> writes = card.FlashWrites();
    // The loop ran from 0 to the sample's size inclusive, hence one write more than the size.
    ASSERT_EQ(writes.size(), sample.size() + 1);
    EXPECT_EQ(writes[0].runAddr, kKernelRun);
    EXPECT_EQ(writes[0].type, 0x02);
}

TEST_P(DownloadPortTest, TakesAFullSizeDatagram) {
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    // 0x20000 is 131072 bytes. One byte in four is 0x7E, so the frame on the wire is clearly
    // longer than its payload.
    Bytes payload(0x20000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(0x7C + i % 4);  // 7C..7F
    EXPECT_EQ(Exchange(*port, Frame(0x02, kKernelLoad, kKernelRun, payload)), kAck);
    EXPECT_EQ(card.ReadFlash(kKernelLoad, payload.size()), payload);
    // The recorded length is that of the payload after unescaping, not of the bytes received.
    EXPECT_EQ(card.GetTranscript().frames.at(0).payloadLength, payload.size());
}

TEST_P(DownloadPortTest, ACorruptedFrameIsAskedForAgain) {
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    Bytes corrupted = DataFrame(1);
    // Flipping all bits turns the payload byte 01 into FE. That is not a flag, so the frame keeps
    // its borders and fails on its checksum alone.
    corrupted[10] ^= 0xFF;  // the first payload byte
    EXPECT_EQ(Exchange(*port, corrupted), kResend);
    EXPECT_EQ(Exchange(*port, DataFrame(1)), kAck);

    const Transcript transcript = card.GetTranscript();
    EXPECT_EQ(transcript.badFrames, 1);
    // Both attempts are recorded, but just the good one takes a number and reaches the flash.
    ASSERT_EQ(transcript.frames.size(), 2u);
    EXPECT_EQ(transcript.frames[0].status, cardsim::FrameStatus::BadCrc);
    EXPECT_FALSE(transcript.frames[0].accepted);
    EXPECT_EQ(transcript.frames[1].dataFrameNumber, 1) << "bad frames are not numbered";
    EXPECT_EQ(card.FlashWrites().size(), 1u);
}

TEST_P(DownloadPortTest, FollowsTheReplyScript) {
    // The last column follows the reply code, not the length: a two-byte answer that carries the
    // acknowledge code still stores the data, while a refusal, a lone zero byte or silence stores
    // nothing.
    const struct {
        const char* name;
        Reply reply;
        Bytes expected;
        bool written;
    } steps[] = {
        {"resend code", Reply::Code(card::DL_REPLY_RESEND), kResend, false},
        {"unrecognised code", Reply::Code(0x55), {0x00, 0x55, 0x00, 0x00, 0x00}, false},
        {"fatal code", Reply::Code(card::DL_REPLY_ERROR3), {0x00, 0x03, 0x00, 0x00, 0x00}, false},
        {"two bytes", Reply::Short(card::DL_REPLY_ACK, 2), {0x00, card::DL_REPLY_ACK}, true},
        {"one byte", Reply::Short(0x02, 1), {0x00}, false},
        {"silence", Reply::Silent(), {}, false},
        {"unscripted", Reply::Code(card::DL_REPLY_ACK), kAck, true},
    };
    // The script counts frames from 1 and the array from 0, so row 0 answers frame 1. The last row
    // is left out on purpose: it shows what the card does once the script has no entry.
    for (size_t i = 0; i + 1 < std::size(steps); ++i)
        config.replies.Set(int(i) + 1, steps[i].reply);
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].name);
        ExpectAnswer(*port, DataFrame(int(i)), steps[i].expected);
        // The first payload byte equals the index, so a stored frame reads back as i and a refused
        // one as erased flash.
        EXPECT_EQ(card.ReadFlash(kKernelLoad + uint32_t(i) * 0x100, 1)[0],
                  steps[i].written ? uint8_t(i) : cardsim::FlashModel::kErased);
    }
    EXPECT_EQ(Exchange(*port, FinalFrame()), kDone);
    const Transcript transcript = card.GetTranscript();
    EXPECT_TRUE(transcript.complete);
    // Refused and unanswered frames count as well: all seven rows are data frames to the card.
    EXPECT_EQ(transcript.dataFrames, int(std::size(steps)));
    EXPECT_EQ(transcript.finalFrames, 1);
    // The final datagram stands outside the numbering and is recorded with number 0.
    EXPECT_EQ(transcript.frames.back().dataFrameNumber, 0);
}

TEST_P(DownloadPortTest, AnswersTheFinalDatagramAsScripted) {
    const struct {
        const char* name;
        Reply reply;
        Bytes expected;
    } cases[] = {
        {"error", Reply::Code(card::DL_REPLY_ERROR2), {0x00, 0x02, 0x00, 0x00, 0x00}},
        {"unrecognised", Reply::Code(0x44), {0x00, 0x44, 0x00, 0x00, 0x00}},
        {"nothing", Reply::Silent(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's final reply, and must come before the card is built from
        // the configuration.
        config.replies.SetFinal(c.reply);
        SimulatedCard card(config, GetParam());
        platform::SerialPortHandle port = Connect(card);
        ASSERT_TRUE(port);
        ExpectAnswer(*port, FinalFrame(), c.expected);
        // The card must not count the download as complete unless its final answer was the done
        // code.
        EXPECT_FALSE(card.GetTranscript().complete);
    }
}

TEST_P(DownloadPortTest, DisconnectsAfterFrameK) {
    config.replies.DisconnectAfter(2);
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    EXPECT_EQ(Exchange(*port, DataFrame(1)), kAck);
    EXPECT_EQ(Exchange(*port, DataFrame(2)), kAck) << "frame k is still answered";
    // The card goes away after it has answered, so the mode may change a moment after the reply is
    // read.
    ASSERT_TRUE(card.WaitForMode(CardMode::Unplugged));
    EXPECT_TRUE(card.ListPorts().empty());
    // The third frame meets a port that no longer exists. The write fails at once, and the flash
    // keeps the two frames stored before.
    const Bytes next = DataFrame(3);
    EXPECT_EQ(port->Write(next.data(), next.size()), platform::WriteResult::InvalidHandle);
    EXPECT_EQ(card.FlashWrites().size(), 2u);
    EXPECT_TRUE(card.GetTranscript().frames.back().disconnected);
}

TEST_P(DownloadPortTest, DisconnectsInsteadOfAnswering) {
    config.replies.Set(1, Reply::Disconnect());
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = Connect(card);
    ASSERT_TRUE(port);
    const Bytes frame = DataFrame(1);
    ASSERT_TRUE(WriteBytes(*port, frame));
    Bytes reply(card::kReplySize);
    // Reads through the port directly and not through ReadSome, because the test needs the state
    // of the read: a lost port must end it as Failed, well apart from a timeout that merely
    // brought no bytes.
    port->StartRead(reply.data(), reply.size(), 5000);
    const platform::ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, platform::ReadState::Failed);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(card.Mode(), CardMode::Unplugged);
    // The frame itself was sound, but without an acknowledgement it must not reach the flash.
    EXPECT_TRUE(card.FlashWrites().empty());
}

TEST_P(DownloadPortTest, AnswersInOrderAfterTheFlashWriteDelay) {
    // Two frames at once after a data frame that waits for the flash: the second answer comes
    // after the first, also the final datagram's, which is not written to flash and so is
    // due at once.
    const struct {
        const char* name;
        Bytes second;
        uint8_t secondCode;
    } cases[] = {
        {"a data frame", DataFrame(2), 0x03},
        {"the final datagram", FinalFrame(), card::DL_REPLY_DONE},
    };
    config.flashWriteDelayMs = 20;
    // Applies to the second data frame. In the second case the next frame is the final datagram,
    // which does not use the numbered script, so it still gets the done code.
    config.replies.Set(2, Reply::Code(0x03));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedCard card(config, GetParam());
        platform::SerialPortHandle port = Connect(card);
        ASSERT_TRUE(port);
        Bytes both = DataFrame(1);
        both.insert(both.end(), c.second.begin(), c.second.end());
        // One write carries both frames, so the second is already there while the first still
        // waits for its 20 ms flash delay.
        ASSERT_TRUE(WriteBytes(*port, both));
        // Ten bytes, two answers in a row. If the second answer overtook the first, its code would
        // stand at index 1 instead of index 6.
        EXPECT_EQ(ReadSome(*port, 2 * card::kReplySize),
                  (Bytes{0x00, card::DL_REPLY_ACK, 0x00, 0x00, 0x00, 0x00, c.secondCode, 0x00, 0x00,
                         0x00}));
    }
}

// Each test above runs once for every link, so both transports must show the same behaviour.
INSTANTIATE_TEST_SUITE_P(Links, DownloadPortTest, kEveryLink, LinkName);

}  // namespace
