// ReadAtLine on each link the card has on this system: an in-process port, and (POSIX) a real
// pty pair through the serial backend; the test writes the card's bytes into the card's end.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "cardsim/CardLink.h"
#include "cardsim/SimulatedCard.h"
#include "control/CardDetection.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "support/ProcessState.h"

namespace {

using cardsim::Link;

constexpr char kCanary = char(0xAA);
constexpr int kOutSize = 48;  // room for canaries past the 30 bytes a caller passes

std::string LinkName(Link link) {
    return link == Link::Pty ? "Pty" : "InProcess";
}

class ReadAtLineFixture : public testing::Test {
  protected:
    void Open(Link link) {
        ResetProcessState();
        platform::SetTimeScale(0.01);  // the silence bound passes in about 50 ms
        std::memset(m_out, kCanary, sizeof m_out);
        std::string error;
        m_link = cardsim::MakeLink(link, error);
        ASSERT_TRUE(m_link) << error;
        m_card = m_link->NewEnd(1, "ttyTEST0", error);
        ASSERT_TRUE(m_card) << error;
        m_port = m_card->OpenToolEnd();
        ASSERT_TRUE(m_port);
    }
    void TearDown() override {
        if (m_port) m_port->Close();
        CardGoes();
        ResetProcessState();
    }

    void CardSends(const std::string& text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        ASSERT_EQ(m_card->Write(bytes, text.size()), text.size());  // far below any buffer
    }
    void CardGoes() {
        if (m_card) m_card->Close();
    }
    int Read(int size = AT_LINE_SIZE) { return ReadAtLine(*m_port, m_out, size); }
    std::string Out() const { return std::string(m_out, strnlen(m_out, sizeof m_out)); }
    bool CanariesFrom(int index) const {
        for (int i = index; i < kOutSize; ++i) {
            if (m_out[i] != kCanary) return false;
        }
        return true;
    }

    std::unique_ptr<cardsim::CardLink> m_link;
    std::shared_ptr<cardsim::CardEnd> m_card;  // the card's end: what it writes, the tool reads
    platform::SerialPortHandle m_port;
    char m_out[kOutSize];
};

class ReadAtLineTest : public ReadAtLineFixture, public testing::WithParamInterface<Link> {
  protected:
    void SetUp() override { Open(GetParam()); }
};

struct LineCase {
    const char* name;
    std::string sent;
    int result;
    std::string line;  // what the caller's buffer holds, up to its NUL
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadAtLineCases : public ReadAtLineFixture,
                        public testing::WithParamInterface<std::tuple<Link, LineCase>> {
  protected:
    void SetUp() override { Open(std::get<0>(GetParam())); }
};

TEST_P(ReadAtLineCases, ReturnsTheLineOrWhyThereIsNone) {
    const LineCase& c = std::get<1>(GetParam());
    CardSends(c.sent);
    EXPECT_EQ(Read(), c.result);
    EXPECT_EQ(Out(), c.line);
    EXPECT_TRUE(CanariesFrom(AT_LINE_SIZE)) << "wrote past the 30-byte buffer";
    // The caller's port stays open, with no read left outstanding.
    EXPECT_FALSE(m_port->ReadPending());
    EXPECT_EQ(m_port->Write(nullptr, 0), platform::WriteResult::Done);
}

const std::string kLine29 = "\r\n^HVER:" + std::string(19, '7') + "\r\n";  // LF at index 28
const std::string kLine30 = "\r\n^HVER:" + std::string(20, '7') + "\r\n";

const LineCase kLineCases[] = {
    {"VersionReply", "\r\n^HVER:2.00.00\r\n", 16, "\r\n^HVER:2.00.00\r\n"},
    {"LeadingLineFeedsDoNotEndIt", "\n\n\n\n", 3, "\n\n\n\n"},
    {"EndsAtTheFirstLineFeedFromIndexThree", "\r\n^H\nrest\n", 4, "\r\n^H\n"},
    {"LongestLineThatFits", kLine29, 28, kLine29},
    {"LineTooLongIsRefusedAndCut", kLine30, kAtLineTooLong, kLine30.substr(0, 29)},
    {"SilentCard", "", kAtLineSilent, ""},
    {"LineThatNeverCompletes", "\r\n^HVER:2.0", kAtLineSilent, "\r\n^HVER:2.0"},
};

INSTANTIATE_TEST_SUITE_P(Lines, ReadAtLineCases,
                         testing::Combine(testing::ValuesIn(cardsim::AvailableLinks()),
                                          testing::ValuesIn(kLineCases)),
                         [](const testing::TestParamInfo<std::tuple<Link, LineCase>>& info) {
                             return LinkName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_P(ReadAtLineTest, KeepsNothingBetweenLines) {
    CardSends("\r\n^HVER:2.10.00\r\n\r\nOK\r\n");
    EXPECT_EQ(Read(), 16);
    EXPECT_EQ(Out(), "\r\n^HVER:2.10.00\r\n");
    EXPECT_EQ(Read(), 5);
    EXPECT_EQ(Out(), "\r\nOK\r\n");
}

TEST_P(ReadAtLineTest, NeverWritesBeyondASmallerBuffer) {
    CardSends("\r\n^HVER:2.00.00\r\n");
    EXPECT_EQ(Read(8), kAtLineTooLong);
    EXPECT_EQ(Out(), "\r\n^HVER");  // 7 bytes and the NUL
    EXPECT_TRUE(CanariesFrom(8));
}

TEST_P(ReadAtLineTest, PortThatGoesAwayMidLineEndsTheRead) {
    CardSends("\r\n^HV");
    CardGoes();
    EXPECT_EQ(Read(), kAtLinePortLost);
    // Whatever had arrived before the port went is kept, NUL-terminated.
    EXPECT_EQ(std::string("\r\n^HV").rfind(Out(), 0), 0u) << Out();
    EXPECT_TRUE(CanariesFrom(AT_LINE_SIZE));
}

INSTANTIATE_TEST_SUITE_P(Links, ReadAtLineTest, testing::ValuesIn(cardsim::AvailableLinks()),
                         [](const testing::TestParamInfo<Link>& info) {
                             return LinkName(info.param);
                         });

}  // namespace
