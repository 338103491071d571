// ReadAtLine on a real pty pair through the serial backend: the test writes the card's bytes
// into the master.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cardsim/PtyPair.h"
#include "control/CardDetection.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/posix/PosixSerialPort.h"
#include "support/ProcessState.h"

namespace {

constexpr char kCanary = char(0xAA);
constexpr int kOutSize = 48;  // room for canaries past the 30 bytes a caller passes

class ReadAtLineTest : public testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetTimeScale(0.01);  // the silence bound passes in about 50 ms
        ASSERT_TRUE(m_pty.IsOpen()) << m_pty.Error();
        m_port = platform::OpenSerialDevice(m_pty.SlavePath());
        ASSERT_TRUE(m_port);
        std::memset(m_out, kCanary, sizeof m_out);
    }
    void TearDown() override {
        if (m_port) m_port->Close();
        m_pty.Close();
        ResetProcessState();
    }

    void CardSends(const std::string& bytes) {
        ASSERT_EQ(write(m_pty.Master(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    int Read(int size = AT_LINE_SIZE) { return ReadAtLine(*m_port, m_out, size); }
    std::string Out() const { return std::string(m_out, strnlen(m_out, sizeof m_out)); }
    bool CanariesFrom(int index) const {
        for (int i = index; i < kOutSize; ++i) {
            if (m_out[i] != kCanary) return false;
        }
        return true;
    }

    cardsim::PtyPair m_pty;
    platform::SerialPortHandle m_port;
    char m_out[kOutSize];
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

class ReadAtLineCases : public ReadAtLineTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ReadAtLineCases, ReturnsTheLineOrWhyThereIsNone) {
    const LineCase& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadAtLineCases,
    testing::Values(
        LineCase{"VersionReply", "\r\n^HVER:2.00.00\r\n", 16, "\r\n^HVER:2.00.00\r\n"},
        LineCase{"LeadingLineFeedsDoNotEndIt", "\n\n\n\n", 3, "\n\n\n\n"},
        LineCase{"EndsAtTheFirstLineFeedFromIndexThree", "\r\n^H\nrest\n", 4, "\r\n^H\n"},
        LineCase{"LongestLineThatFits", kLine29, 28, kLine29},
        LineCase{"LineTooLongIsRefusedAndCut", kLine30, kAtLineTooLong, kLine30.substr(0, 29)},
        LineCase{"SilentCard", "", kAtLineSilent, ""},
        LineCase{"LineThatNeverCompletes", "\r\n^HVER:2.0", kAtLineSilent, "\r\n^HVER:2.0"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(ReadAtLineTest, KeepsNothingBetweenLines) {
    CardSends("\r\n^HVER:2.10.00\r\n\r\nOK\r\n");
    EXPECT_EQ(Read(), 16);
    EXPECT_EQ(Out(), "\r\n^HVER:2.10.00\r\n");
    EXPECT_EQ(Read(), 5);
    EXPECT_EQ(Out(), "\r\nOK\r\n");
}

TEST_F(ReadAtLineTest, NeverWritesBeyondASmallerBuffer) {
    CardSends("\r\n^HVER:2.00.00\r\n");
    EXPECT_EQ(Read(8), kAtLineTooLong);
    EXPECT_EQ(Out(), "\r\n^HVER");  // 7 bytes and the NUL
    EXPECT_TRUE(CanariesFrom(8));
}

TEST_F(ReadAtLineTest, PortThatGoesAwayMidLineEndsTheRead) {
    CardSends("\r\n^HV");
    m_pty.Close();
    EXPECT_EQ(Read(), kAtLinePortLost);
    // Whatever had arrived before the port went is kept, NUL-terminated.
    EXPECT_EQ(std::string("\r\n^HV").rfind(Out(), 0), 0u) << Out();
    EXPECT_TRUE(CanariesFrom(AT_LINE_SIZE));
}

}  // namespace
