// The AT port, on each link: in process, and over a real pty and the real serial backend.

#include <gtest/gtest.h>

#include "ToolSide.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"
#include "support/ProcessState.h"

namespace {

using cardsim::CardConfig;
using cardsim::CardMode;
using cardsim::SimulatedCard;
using cardsim::VersionReply;

// The byte sequences the tool itself sends, taken from the shared interface header, so a change
// there reaches these tests too.
const Bytes kQuery = ToBytes(card::kHardwareVersionQuery);
const Bytes kSwitch = ToBytes(card::kDownloadModeCommand);

class AtPortTest : public ::testing::TestWithParam<cardsim::Link> {
  protected:
    // Process-wide state is reset on both sides of a test, so neither an earlier test nor this one
    // leaves anything behind for the next.
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }

    // Starts the card and opens its AT port.
    platform::SerialPortHandle StartAndOpen(SimulatedCard& card) {
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. Callers therefore
        // check the returned handle themselves before they use it.
        EXPECT_TRUE(card.Start()) << card.LastError();
        platform::SerialPortHandle port = OpenCardPort(card, CardMode::Normal);
        EXPECT_TRUE(port);
        return port;
    }
};

TEST_P(AtPortTest, AnswersTheVersionQueryByteForByte) {
    // One row for each reply style: the card's setting, the version it reports and the exact bytes
    // that must come back, line ends included.
    const struct {
        const char* name;
        VersionReply style;
        std::string version;
        std::string expected;
    } cases[] = {
        {"normal", VersionReply::Normal, "2.00.00", "\r\n^HVER:2.00.00\r\n\r\nOK\r\n"},
        {"other version", VersionReply::Normal, "2.10.00", "\r\n^HVER:2.10.00\r\n\r\nOK\r\n"},
        {"echo", VersionReply::Echo, "2.00.00", "\r\nAT^HVER=\r\n\r\n^HVER:2.00.00\r\n\r\nOK\r\n"},
        {"no colon", VersionReply::NoColon, "2.00.00", "\r\n^HVER2.00.00\r\n\r\nOK\r\n"},
        {"blank", VersionReply::BlankAfterColon, "2.00.00", "\r\n^HVER: 2.00.00\r\n\r\nOK\r\n"},
        {"long", VersionReply::LongLine, "2.00.00",
         // 40 bytes up to its LF: longer than the tool's 29-byte line buffer
         "\r\n^HVER:2.00.00," + std::string(22, 'X') + "\r\n\r\nOK\r\n"},
        {"raw", VersionReply::Raw, "", "\x01\r\n\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CardConfig config;
        config.versionReply = c.style;
        config.version = c.version;
        // Set for every row, though just the "raw" row expects these bytes; the others show that
        // the field has no effect on their styles.
        config.rawVersionReply = "\x01\r\n\xFF";
        // A new card for each row, so the transcript counts below start from zero and must be
        // exactly 1.
        SimulatedCard card(config, GetParam());
        platform::SerialPortHandle port = StartAndOpen(card);
        ASSERT_TRUE(port);
        ASSERT_TRUE(WriteBytes(*port, kQuery));
        // Asks for exactly the expected number of bytes; the short read after it then catches a
        // reply that is too long.
        EXPECT_EQ(ReadSome(*port, c.expected.size()), ToBytes(c.expected));
        EXPECT_TRUE(ReadSome(*port, 1, 50).empty()) << "nothing after the reply";
        const cardsim::Transcript transcript = card.GetTranscript();
        EXPECT_EQ(transcript.versionQueries, 1);
        EXPECT_EQ(transcript.atCommands, std::vector<std::string>{"AT^HVER="});
    }
}

TEST_P(AtPortTest, StaysSilentWhenToldTo) {
    CardConfig config;
    config.versionReply = VersionReply::NoReply;
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kQuery));
    // Waits until the card has counted the query. Without this, the silence below could simply
    // mean that the query had not arrived yet.
    ASSERT_TRUE(card.WaitUntil([](const cardsim::Transcript& t) { return t.versionQueries == 1; }));
    EXPECT_TRUE(ReadSome(*port, 1, 100).empty());
}

TEST_P(AtPortTest, WritesTheReplyInPiecesWithPauses) {
    CardConfig config;
    config.replyPieceSize = 4;
    config.replyPiecePauseMs = 60000;  // the test ends long before the second piece
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kQuery));
    // The first piece is 4 bytes: CR, LF, '^' and 'H'. The next read must stay empty because the
    // card is now in its long pause.
    EXPECT_EQ(ReadSome(*port, 4), ToBytes("\r\n^H"));
    EXPECT_TRUE(ReadSome(*port, 1, 100).empty());
}

TEST_P(AtPortTest, PiecesWithoutPauseArriveWhole) {
    CardConfig config;
    // The smallest piece size, with no pause configured: the reader has to put the 23-byte reply
    // together from single bytes.
    config.replyPieceSize = 1;
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kQuery));
    const std::string expected = "\r\n^HVER:2.00.00\r\n\r\nOK\r\n";
    EXPECT_EQ(ReadSome(*port, expected.size()), ToBytes(expected));
}

TEST_P(AtPortTest, SwitchCommandRemovesTheAtPortAndShowsTheDownloadPortLater) {
    CardConfig config;
    // Leaves a gap between the two ports, long enough to check the state in which neither exists.
    config.rebootDelayMs = 200;
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kSwitch));

    // Waits for the card to leave normal mode, since the command is handled some time after the
    // write returns. The checks that follow must run within the reboot delay.
    ASSERT_TRUE(
        card.WaitUntil([](const cardsim::Transcript& t) { return t.mode != CardMode::Normal; }));
    EXPECT_TRUE(card.ListPorts().empty());
    EXPECT_TRUE(card.AtPortPath().empty());
    EXPECT_FALSE(card.OpenPort("ttyUSB0"));
    // The handle opened before the switch still exists, but its port is gone, so a write reports
    // that and does not succeed silently.
    EXPECT_EQ(port->Write(kQuery.data(), kQuery.size()), platform::WriteResult::InvalidHandle);
    port->Close();

    // The download port appears under another name and description, and it must be the sole entry
    // in the list.
    ASSERT_TRUE(card.WaitForMode(CardMode::Download));
    const std::vector<platform::PortInfo> ports = card.ListPorts();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].name, "ttyACM0");
    EXPECT_EQ(ports[0].description, "KR9200 USB VCOM");
    EXPECT_EQ(ports[0].devicePath, card.DownloadPortPath());
    EXPECT_TRUE(card.OpenPort("ttyACM0"));
    EXPECT_EQ(card.GetTranscript().downloadModeCommands, 1);
}

TEST_P(AtPortTest, ACardThatDoesNotSwitchIsAskedAgain) {
    CardConfig config;
    config.switchOnDownloadCommand = false;
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kSwitch));
    // The first handle is closed before the port is opened again, as the tool does between passes.
    port->Close();

    port = card.OpenPort("ttyUSB0");  // the tool's next pass
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kQuery));
    const std::string expected = "\r\n^HVER:2.00.00\r\n\r\nOK\r\n";
    EXPECT_EQ(ReadSome(*port, expected.size()), ToBytes(expected));
    ASSERT_TRUE(WriteBytes(*port, kSwitch));
    // The count runs across both openings: one switch command on the first handle and one on the
    // second.
    ASSERT_TRUE(
        card.WaitUntil([](const cardsim::Transcript& t) { return t.downloadModeCommands == 2; }));
    EXPECT_EQ(card.Mode(), CardMode::Normal);
    EXPECT_EQ(card.GetTranscript().atOpens, 2);
}

TEST_P(AtPortTest, UnplugTakesThePortAwayAndPlugBringsAFreshOne) {
    // An empty configuration means the defaults; the other tests here show version 2.00.00 and an
    // immediate, whole reply.
    SimulatedCard card({}, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    const std::string firstPath = card.AtPortPath();
    card.Unplug();
    EXPECT_EQ(card.Mode(), CardMode::Unplugged);
    EXPECT_TRUE(card.ListPorts().empty());
    EXPECT_EQ(port->Write(kQuery.data(), kQuery.size()), platform::WriteResult::InvalidHandle);

    card.Plug();
    platform::SerialPortHandle again = OpenCardPort(card, CardMode::Normal);
    ASSERT_TRUE(again);
    ASSERT_TRUE(WriteBytes(*again, kQuery));
    // The first two bytes of the reply are enough to show that the new port answers.
    EXPECT_EQ(ReadSome(*again, 2), ToBytes("\r\n"));
    // Start counts as the first plugging in, and Plug as the second.
    EXPECT_EQ(card.GetTranscript().plugCount, 2);
}

TEST_P(AtPortTest, UnplugDuringTheRebootCancelsIt) {
    CardConfig config;
    config.rebootDelayMs = 100;
    SimulatedCard card(config, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    ASSERT_TRUE(WriteBytes(*port, kSwitch));
    // Makes sure the reboot is under way before the card is pulled out; otherwise the test might
    // unplug a card still in normal mode and cancel nothing.
    ASSERT_TRUE(card.WaitForMode(CardMode::Rebooting));
    card.Unplug();
    // Waits 400 ms, four times the reboot delay, so a reboot that had not been cancelled would
    // show up in that time.
    EXPECT_FALSE(card.WaitForMode(CardMode::Download, 400));
    EXPECT_TRUE(card.ListPorts().empty());
}

TEST_P(AtPortTest, CountsOtherCommandsWithoutAnswering) {
    SimulatedCard card({}, GetParam());
    platform::SerialPortHandle port = StartAndOpen(card);
    ASSERT_TRUE(port);
    // The first write holds a whole command and the start of another, "AT^HV"; the second write
    // completes it as "AT^HVER=". The card must split by line end, not by write.
    ASSERT_TRUE(WriteBytes(*port, ToBytes("ATZ\r\nAT^HV")));
    ASSERT_TRUE(WriteBytes(*port, ToBytes("ER=\r\n")));  // a command in two writes
    const std::string expected = "\r\n^HVER:2.00.00\r\n\r\nOK\r\n";
    // The version reply comes first in the stream, which shows that ATZ produced no bytes before
    // it.
    EXPECT_EQ(ReadSome(*port, expected.size()), ToBytes(expected));
    const cardsim::Transcript transcript = card.GetTranscript();
    // The transcript keeps commands in order of arrival and without their line ends. ATZ counts as
    // "other" and the joined command as one query.
    EXPECT_EQ(transcript.atCommands, (std::vector<std::string>{"ATZ", "AT^HVER="}));
    EXPECT_EQ(transcript.otherAtCommands, 1);
    EXPECT_EQ(transcript.versionQueries, 1);
}

// Runs every test above once for each link in kEveryLink, with LinkName naming the instances.
INSTANTIATE_TEST_SUITE_P(Links, AtPortTest, kEveryLink, LinkName);

}  // namespace
