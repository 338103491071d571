// How the transfer answers the card's replies to data datagrams and to the final datagram.
// Every case ends without ending the process: where the download would complete, the card
// answers the final datagram with an error code.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cardsim/ReplyScript.h"
#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/FailureLabels.h"
#include "common/SharedState.h"
#include "link/ImageTransfer.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "transfer/CardFixture.h"

namespace {

using cardsim::Reply;
using Kind = WindowEvent::Kind;

constexpr uint32_t kPayload = 0x100;
constexpr int kSegmentEntry = 1;  // two full chunks
// The load address that entry 1 has without a configuration; the test subtracts it to turn a
// frame's address into a chunk number.
constexpr uint32_t kLoadAddr = 0x00460000;

constexpr char kFinalErrorText[] = "下载有错误，请重新运行下载程序";
constexpr char kUnrecognisedText[] =
    "向omap下载了一个数据包后，\r\n收到了omap的未认知上行应答消息！";

struct ExpectedBox {
    Kind kind;
    std::string text;
    std::string caption;  // captioned boxes only
    std::string label;    // what the main label says behind the box
};

ExpectedBox FinalBox(const std::string& text) {
    return {Kind::StandardBox, text, "", kLabelCardRefused};
}
const ExpectedBox kUnrecognisedBox{Kind::CaptionedBox, kUnrecognisedText, "下载错误",
                                   kLabelLinkFailed};

// The main label's text when the first box came; empty when none had been set.
std::string LabelBehindFirstBox(const std::vector<WindowEvent>& events) {
    std::string label;
    for (const WindowEvent& event : events) {
        if (event.kind == Kind::StandardBox || event.kind == Kind::CaptionedBox) return label;
        if (event.kind == Kind::ControlText && event.controlId == IDC_MAIN_LABEL) {
            label = event.text;
        }
    }
    return label;
}

// One download and what must come of it. Replies are keyed by the frame's number on the wire, so a
// resend moves later chunks along: if frame 1 is refused once, chunk 1 travels in frame 3, and
// chunkOfFrame reads 0, 0, 1. Frames without an entry in `replies` get the card's usual answer.
struct ReplyCase {
    const char* name;
    std::vector<std::pair<int, Reply>> replies;  // by data frame number, resends counted
    std::optional<Reply> finalReply;             // default: 0x02
    std::vector<int> chunkOfFrame;               // the chunk each data frame carried
    std::vector<Posted> messages;
    std::optional<ExpectedBox> box;
    std::vector<std::string> traces;  // status trace lines that must appear, in order
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

// Both ends are included: Repeat(1, 4, k55) covers frames 1 to 4, and Then adds the differing
// answer to frame 5.
std::vector<std::pair<int, Reply>> Repeat(int first, int last, const Reply& reply) {
    std::vector<std::pair<int, Reply>> out;
    for (int frame = first; frame <= last; ++frame) out.push_back({frame, reply});
    return out;
}

std::vector<std::pair<int, Reply>> Then(std::vector<std::pair<int, Reply>> replies,
                                        std::pair<int, Reply> more) {
    replies.push_back(std::move(more));
    return replies;
}

const Reply k01 = Reply::Code(card::DL_REPLY_RESEND);
const Reply k55 = Reply::Code(0x55);
// Two chunks of equal size give 50 and 100. The second 100 that follows a completion reply is
// missing, because the final datagram is answered with something else here.
const std::vector<Posted> kCompleted = {Connected(), Progress(50), Progress(100)};

// The last number in a trace is how many sends of the chunk have failed so far. Code 0x01 leads to
// a resend at 0, 1 and 3, is fatal at 2, and at 4 ends as unrecognised; 0x55 is resent at 0 to 3
// and ends at 4. A one-byte reply leaves byte 1 of the buffer as it was: after an acknowledged
// frame that is still 0x81 and passes, while after the handshake it is no acknowledgement and the
// chunk is sent again. A silent final reply shows 81 for the same reason.
const ReplyCase kReplyCases[] = {
    {"Code01ToFirstAndSecondSendResends",
     {{1, k01}, {2, k01}},
     {},
     {0, 0, 0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"dl:try write again after failure, 5, 0", "dl:try write again after failure, 5, 1",
      "dl:check ok, 5, 2"}},
    {"Code01ToFourthSendResends",
     {{1, k01}, {2, k01}, {3, k55}, {4, k01}},
     {},
     {0, 0, 0, 0, 0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"dl:check error2, 7, 2", "dl:try write again after failure, 5, 3", "dl:check ok, 5, 4"}},
    {"Code01ToThirdSendIsFatal",
     {{1, k01}, {2, k01}, {3, k01}},
     {},
     {0, 0, 0},
     {Connected(), DeviceError(1)},
     {},
     {"dl:check error1, 6, 2"}},
    {"Code01ToFifthSendIsUnrecognised",
     Then(Repeat(1, 4, k55), {5, k01}),
     {},
     {0, 0, 0, 0, 0},
     {Connected(), LinkError()},
     kUnrecognisedBox,
     {"dl:check error2, 7, 4", "dl:check error3, 5, 4"}},
    {"FiveUnrecognisedRepliesEnd",
     Repeat(1, 5, k55),
     {},
     {0, 0, 0, 0, 0},
     {Connected(), LinkError()},
     kUnrecognisedBox,
     {"dl:try write again after failure, 5, 3", "dl:check error3, 5, 4"}},
    {"FourUnrecognisedThenAckGoesOn",
     Repeat(1, 4, k55),
     {},
     {0, 0, 0, 0, 0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"dl:check ok, 5, 4", "dl:check ok, 5, 0"}},
    {"Code02IsFatal",
     {{1, Reply::Code(0x02)}},
     {},
     {0},
     {Connected(), DeviceError(2)},
     {},
     {"dl:check error1, 6, 0"}},
    {"Code03IsFatal",
     {{2, Reply::Code(0x03)}},
     {},
     {0, 1},
     {Connected(), Progress(50), DeviceError(3)},
     {},
     {"dl:check error1, 6, 0"}},
    // Only byte 1 is judged, as the reply buffer holds it after the read.
    {"OneByteReplyKeepsPreviousAck",
     {{2, Reply::Short(0x02, 1)}},
     {},
     {0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"dl:check ok, 5, 0", "dl:check ok, 1, 0"}},
    {"OneByteReplyAfterHandshakeIsUnrecognised",
     {{1, Reply::Short(0x81, 1)}},
     {},
     {0, 0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"dl:try write again after failure, 1, 0"}},
    {"TwoByteReplyIsJudgedOnItsCode",
     {{1, Reply::Short(0x02, 2)}},
     {},
     {0},
     {Connected(), DeviceError(2)},
     {},
     {"dl:check error1, 6, 0"}},
    {"SilentCardIsALinkError",
     {{2, Reply::Silent()}},
     {},
     {0, 1},
     {Connected(), Progress(50), LinkError()},
     {},
     {"dl:ReadFile return error2, 4, 0"}},
    {"DisconnectWhileAwaitingReply",
     {{2, Reply::Disconnect()}},
     {},
     {0, 1},
     {Connected(), Progress(50), LinkError()},
     {},
     {"dl:ReadFile return error1, 3, 0", "dl:ReadFile return error2, 4, 0"}},
    // The final reply: every answer but the completion code is a failed upgrade.
    {"FinalCode03",
     {},
     Reply::Code(0x03),
     {0, 1},
     kCompleted,
     FinalBox(kFinalErrorText),
     {"111", "222", "333"}},
    {"FinalSilentShowsLastAck",
     {},
     Reply::Silent(),
     {0, 1},
     kCompleted,
     FinalBox("收到其他上行消息:  81"),
     {"333"}},
    {"FinalUnrecognisedCode",
     {},
     Reply::Code(0x55),
     {0, 1},
     kCompleted,
     FinalBox("收到其他上行消息:  55"),
     {}},
    {"FinalCodeInLowerCaseHex",
     {},
     Reply::Code(0x0A),
     {0, 1},
     kCompleted,
     FinalBox("收到其他上行消息:  a"),
     {}},
};

class TransferReplyTest : public CardTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(TransferReplyTest, EndsAsTheReplyDecides) {
    const ReplyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartCard([&](cardsim::CardConfig& config) {
        for (const auto& [frame, reply] : c.replies) config.replies.Set(frame, reply);
        config.replies.SetFinal(c.finalReply.value_or(Reply::Code(card::DL_REPLY_ERROR2)));
    }));
    g_nPayloadSize.store(kPayload);
    imagetool::ImageRecipe recipe;
    recipe.segments = {Segment(kSegmentEntry, Pattern(2 * kPayload, 0x11))};
    const std::string imagePath = WriteImage(recipe);
    const platform::SerialPortHandle port = OpenSlot0Port();
    ASSERT_TRUE(port);

    EXPECT_EQ(DownloadImage(port, &m_window, imagePath, 0), 0);

    std::vector<int> chunks;
    for (const cardsim::FrameRecord& frame : DataFrames()) {
        chunks.push_back(int((frame.loadAddr - kLoadAddr) / kPayload));
    }
    EXPECT_EQ(chunks, c.chunkOfFrame);
    EXPECT_EQ(m_card->GetTranscript().badFrames, 0);
    EXPECT_EQ(PostedMessages(m_window), c.messages);
    EXPECT_TRUE(ContainsInOrder(m_window.StatusTexts(), c.traces));

    const std::vector<WindowEvent> standard = m_window.EventsOf(Kind::StandardBox);
    const std::vector<WindowEvent> captioned = m_window.EventsOf(Kind::CaptionedBox);
    const bool finalFailure = c.box && c.box->kind == Kind::StandardBox;
    EXPECT_EQ(standard.size() + captioned.size(), c.box ? 1u : 0u);
    if (c.box && c.box->kind == Kind::StandardBox && !standard.empty()) {
        EXPECT_EQ(standard[0].text, c.box->text);
    }
    if (c.box && c.box->kind == Kind::CaptionedBox && !captioned.empty()) {
        EXPECT_EQ(captioned[0].text, c.box->text);
        EXPECT_EQ(captioned[0].caption, c.box->caption);
        EXPECT_EQ(captioned[0].icon, MessageIcon::Stop);
    }

    // The bar is full or part-way, as drawn; the label behind the box says the upgrade failed.
    if (c.box) {
        EXPECT_EQ(LabelBehindFirstBox(m_window.Events()), c.box->label);
    }

    // Only a failed final reply closes the port, empties the slot and fails the upgrade.
    EXPECT_EQ(FinalFrames().size(), finalFailure ? 1u : 0u);
    EXPECT_EQ(g_nUpgradeState.load(), finalFailure ? kUpgradeFailed : kUpgradeAccepted);
    EXPECT_EQ(ClosedByTool(*port), finalFailure);
    EXPECT_EQ(g_strSlotPort.Get(0), finalFailure ? "" : m_downloadPortName);
    EXPECT_EQ(g_hSlotPort.Get(0) == port, !finalFailure);
    EXPECT_FALSE(IsFileOpenInProcess(imagePath));
}

INSTANTIATE_TEST_SUITE_P(Replies, TransferReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) {
                             // The case name becomes part of the test name, for which gtest
                             // requires unique names of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
