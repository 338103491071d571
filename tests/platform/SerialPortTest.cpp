// The POSIX serial backend on real pty pairs: the tool opens the slave, the test plays the card
// on the master.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/BackgroundCall.h"
#include "platform/Platform.h"
#include "platform/PortHints.h"
#include "platform/SerialPort.h"
#include "platform/posix/PosixSerialPort.h"
#include "pty/PtyPair.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

using platform::ReadResult;
using platform::ReadState;
using platform::SerialPortHandle;
using platform::WriteResult;
using testing::HasSubstr;
using testing::Not;

namespace {

using cardsim::PtyPair;

// All 256 byte values, in order.
std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

// A bound that only a broken port reaches; reads that should complete finish long before.
constexpr uint32_t kSafetyBoundMs = 20000;
// The bound of a read that is to end by its bound.
constexpr uint32_t kShortBoundMs = 30;

class SerialPortTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        // Hints are shown once and the kernel reuses pty paths, so a hint remembered from an
        // earlier test could silence the one this test expects.
        platform::ForgetOpenHints();
    }
    void TearDown() override { ResetProcessState(); }

    SerialPortHandle OpenTool(PtyPair& pair) {
        // EXPECT and not ASSERT, because ASSERT cannot return from a function that has a result. A
        // failed open therefore comes back as null, and the tests check for that before they use
        // the port.
        EXPECT_TRUE(pair.IsOpen()) << pair.Error();
        SerialPortHandle port = platform::OpenSerialDevice(pair.SlavePath());
        EXPECT_NE(port, nullptr) << pair.SlavePath();
        return port;
    }

    // Tests the read until it is no longer pending (bounded).
    static ReadResult TestUntilSettled(platform::SerialPort& port) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyBoundMs);
        ReadResult result = port.TestRead();
        while (result.state == ReadState::Pending && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            result = port.TestRead();
        }
        // Still Pending if the bound ran out, so a stuck read fails the caller's check of the
        // state instead of hanging the test.
        return result;
    }

    // The card sends `bytes`, and the test waits (bounded) until they wait in the tool's tty.
    void CardSends(const std::vector<uint8_t>& bytes) {
        // Counts from what is already unread, so bytes left from an earlier send do not end the
        // wait too soon.
        const size_t before = pty.UnreadBySlave();
        pty.Send(bytes);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyBoundMs);
        while (pty.UnreadBySlave() < before + bytes.size() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // An ASSERT leaves this function but not the test that called it, which is why callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE. Equality also catches surplus bytes, which the
        // loop above would let through.
        ASSERT_EQ(pty.UnreadBySlave(), before + bytes.size());
    }

    PtyPair pty;
};

TEST_F(SerialPortTest, OpenMakesTheLineRawAndKeepsItsSpeed) {
    PtyPair cooked(PtyPair::Line::AsKernelGives);
    termios before{};
    ASSERT_EQ(tcgetattr(cooked.Master(), &before), 0);
    // A speed other than the one a new pty starts with, so that an open which set a speed of its
    // own would show. Flow control is switched on for the opposite reason: the open has to be seen
    // turning it off.
    cfsetospeed(&before, B9600);
    cfsetispeed(&before, B9600);
    before.c_iflag |= IXON | IXOFF;
    before.c_cflag |= CRTSCTS;
    ASSERT_EQ(tcsetattr(cooked.Master(), TCSANOW, &before), 0);

    SerialPortHandle port = OpenTool(cooked);
    ASSERT_NE(port, nullptr);
    termios after{};
    ASSERT_EQ(tcgetattr(cooked.Master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(after.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(after.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(cfgetospeed(&after), speed_t(B9600));
    EXPECT_EQ(cfgetispeed(&after), speed_t(B9600));
}

TEST_F(SerialPortTest, AllByteValuesPassBothWaysUnchanged) {
    // The tool alone must make the line raw: CR, LF, NUL, XON/XOFF and 0x7E pass as they are.
    PtyPair cooked(PtyPair::Line::AsKernelGives);
    SerialPortHandle port = OpenTool(cooked);
    ASSERT_NE(port, nullptr);
    const std::vector<uint8_t> bytes = AllByteValues();

    // From tool to card the danger is output processing, which would send LF as CR LF and make 256
    // bytes into 257.
    ASSERT_EQ(port->Write(bytes.data(), bytes.size()), WriteResult::Done);
    EXPECT_EQ(cooked.Receive(bytes.size()), bytes);

    // From card to tool a cooked line would turn 0x0D into 0x0A, take 0x03 as an interrupt and
    // hold the bytes back until a line end.
    cooked.Send(bytes);
    std::vector<uint8_t> received(bytes.size());
    port->StartRead(received.data(), received.size(), kSafetyBoundMs);
    const ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, bytes.size());
    EXPECT_EQ(received, bytes);
    // Nothing came back to the card: the tool's side does not echo.
    EXPECT_TRUE(cooked.Receive(1, 50).empty());
}

TEST_F(SerialPortTest, ReplyInPiecesCompletesOneRead) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    uint8_t reply[5] = {};
    // Without a bound, time cannot end this read, so a Done below can come only from the fifth
    // byte.
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);

    // The two bytes are known to be in the tty before the test of the read, so Pending means that
    // 2 of 5 bytes do not complete it, and not that they were still on their way.
    ASSERT_NO_FATAL_FAILURE(CardSends({0x00, 0x81}));
    EXPECT_EQ(port->TestRead().state, ReadState::Pending);
    EXPECT_TRUE(port->ReadPending());

    // Needs no wait for arrival, as WaitRead blocks until these three bytes make up the five.
    pty.Send({0x0D, 0x0A, 0x11});
    const ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 5),
              (std::vector<uint8_t>{0x00, 0x81, 0x0D, 0x0A, 0x11}));
    EXPECT_FALSE(port->ReadPending());
}

TEST_F(SerialPortTest, ReadStartedEarlierSeesReplyThatCameInBetween) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    EXPECT_EQ(port->TestRead().state, ReadState::Pending);

    pty.Send({0x7E, 0x80, 0x00, 0x00, 0x7E});
    // A second start while the read is outstanding changes nothing.
    uint8_t other[5] = {};
    // A bound of 0 and a different buffer would both show if this start took effect: the read
    // could end at once with fewer than five bytes, or the reply could land in `other`.
    port->StartRead(other, sizeof other, 0);

    const ReadResult result = TestUntilSettled(*port);
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(reply[1], 0x80);
    EXPECT_EQ(other[1], 0x00);
    // With no read outstanding a test reports a failure, not a stale completion.
    EXPECT_EQ(port->TestRead().state, ReadState::Failed);
}

// The bound given with the read, as the waiting and the testing caller see it.
struct BoundCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    std::vector<uint8_t> sent;  // before the read starts; fewer than it asks for
    bool byTest;                // TestRead until it settles, else WaitRead
};

class SerialReadBoundTest : public SerialPortTest, public testing::WithParamInterface<BoundCase> {};

TEST_P(SerialReadBoundTest, BoundEndsTheReadAsDoneWithWhatArrived) {
    const BoundCase& c = GetParam();
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    if (!c.sent.empty()) {
        // With the bytes already in the tty when the read starts, the short bound cannot run out
        // before they arrive.
        ASSERT_NO_FATAL_FAILURE(CardSends(c.sent));
    }
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, kShortBoundMs);
    // TestRead does not block, yet it has to notice the passed bound just as WaitRead does; the
    // two ways must give the same result.
    const ReadResult result = c.byTest ? TestUntilSettled(*port) : port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    // The count is how a caller recognises a timeout, since the state is Done either way. With {1,
    // 2} sent, a read of 5 ends after about 30 ms as Done with count 2; with nothing sent it ends
    // as Done with count 0.
    EXPECT_EQ(result.count, c.sent.size());
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + c.sent.size()), c.sent);
    EXPECT_FALSE(port->ReadPending());
}

INSTANTIATE_TEST_SUITE_P(Replies, SerialReadBoundTest,
                         testing::Values(BoundCase{"NothingWaited", {}, false},
                                         BoundCase{"TwoBytesWaited", {1, 2}, false},
                                         BoundCase{"NothingTested", {}, true},
                                         BoundCase{"TwoBytesTested", {1, 2}, true}),
                         [](const testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SerialPortTest, CancelSaysWhatTheReadDelivered) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    ASSERT_NO_FATAL_FAILURE(CardSends({0x00, 0x81}));
    // No test or wait has run since the start, so the count of 2 shows that the cancel accounts
    // for bytes that were still unclaimed by the caller.
    ReadResult result = port->CancelRead();
    EXPECT_EQ(result.state, ReadState::Aborted);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(reply[1], 0x81);
    EXPECT_FALSE(port->ReadPending());
    // Nothing outstanding any more.
    result = port->CancelRead();
    EXPECT_EQ(result.state, ReadState::Failed);
    EXPECT_EQ(result.count, 0u);

    // A read whose bytes are all in has completed: the cancel reports it so. The port goes
    // on working.
    uint8_t next[3] = {};
    port->StartRead(next, sizeof next, platform::kNoReadBound);
    ASSERT_NO_FATAL_FAILURE(CardSends({7, 8, 9}));
    // Three of three bytes are in, so the same call that gave Aborted for two of five gives Done
    // here. A caller must look at the state before it throws the buffer away.
    result = port->CancelRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(std::vector<uint8_t>(next, next + 3), (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(SerialPortTest, CancelWithNoReadOutstandingFails) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    const ReadResult result = port->CancelRead();
    EXPECT_EQ(result.state, ReadState::Failed);
    EXPECT_EQ(result.count, 0u);
}

TEST_F(SerialPortTest, CloseFromAnotherThreadAbortsWaitingRead) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    ReadResult result;
    {
        BackgroundCall reader([&] { result = port->WaitRead(); });
        // The close has to meet a read that is already waiting. A port closed before WaitRead also
        // gives Aborted, so without this step the test could pass with no wake-up at all.
        reader.WaitUntilBlocked();
        port->Close();
        if (!reader.WaitDone()) {
            ADD_FAILURE() << "the close did not wake the waiting read";
            pty.Send({0});  // lets the read see the close
        }
    }
    // Read only after the block has ended and `reader` is gone, because the other thread writes
    // `result`.
    EXPECT_EQ(result.state, ReadState::Aborted);
    EXPECT_EQ(result.count, 0u);
}

TEST_F(SerialPortTest, CloseFromAnotherThreadEndsBlockedWrite) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    // Far more than a pty buffers while the card reads nothing.
    const std::vector<uint8_t> frame(4 << 20, 0x55);
    // Starts as Done so that the InvalidHandle expected below can come only from the write itself.
    WriteResult result = WriteResult::Done;
    {
        BackgroundCall writer([&] { result = port->Write(frame.data(), frame.size()); });
        // Once the writer sleeps, the pty's buffer is full and part of the frame is still unsent,
        // which is the state the close has to break.
        writer.WaitUntilBlocked();
        port->Close();
        // Well inside the write's own stall limit, which would end it as well.
        if (!writer.WaitDone(int(platform::kSerialWriteStallLimitMs / 2))) {
            ADD_FAILURE() << "the close did not wake the blocked write";
            pty.Receive(frame.size(), 1000);  // lets the write see the close
        }
    }
    EXPECT_EQ(result, WriteResult::InvalidHandle);
}

TEST_F(SerialPortTest, ClosedPortFailsEveryLaterOperation) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    port->Close();
    // Closing twice is allowed and must leave the port closed.
    port->Close();
    const uint8_t byte = 0x7E;
    EXPECT_EQ(port->Write(&byte, 1), WriteResult::InvalidHandle);
    uint8_t reply[5] = {};
    // A start on a closed port still leaves a read outstanding. Whichever of TestRead, WaitRead or
    // CancelRead comes next reports it once as Aborted, and after that nothing is outstanding and
    // the answer is Failed.
    port->StartRead(reply, sizeof reply, kSafetyBoundMs);
    EXPECT_EQ(port->TestRead().state, ReadState::Aborted);
    port->StartRead(reply, sizeof reply, kSafetyBoundMs);
    EXPECT_EQ(port->WaitRead().state, ReadState::Aborted);
    EXPECT_EQ(port->WaitRead().state, ReadState::Failed);  // nothing outstanding
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    EXPECT_EQ(port->CancelRead().state, ReadState::Aborted);
}

TEST_F(SerialPortTest, PortWhoseDeviceWentAwayReportsInvalidHandleAndFailedReads) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    uint8_t reply[5] = {};
    // Were the hang-up to go unnoticed, this bound would end the read as Done with count 0, and
    // the check for Failed would catch it.
    port->StartRead(reply, sizeof reply, kSafetyBoundMs);
    ReadResult waited;
    {
        BackgroundCall reader([&] { waited = port->WaitRead(); });
        reader.WaitUntilBlocked();
        pty.Close();
    }
    // A lost device gives Failed, while the tool's own Close gives Aborted, so callers can tell
    // the two apart.
    EXPECT_EQ(waited.state, ReadState::Failed);

    const uint8_t byte = 0x7E;
    EXPECT_EQ(port->Write(&byte, 1), WriteResult::InvalidHandle);
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    EXPECT_EQ(port->TestRead().state, ReadState::Failed);
}

TEST_F(SerialPortTest, LargeWriteArrivesWholeWhileTheCardReads) {
    SerialPortHandle port = OpenTool(pty);
    ASSERT_NE(port, nullptr);
    std::vector<uint8_t> frame(300000);
    // The i / 256 term shifts the pattern from one 256-byte block to the next: index 0 holds 0,
    // and index 256 holds 1792 + 1, which is 1 as a byte. With i * 7 alone the blocks would be
    // equal, and a lost or doubled block would be harder to place.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + i / 256);
    std::vector<uint8_t> received;
    // The card reads on a thread of its own because the frame is larger than a pty buffers: Write
    // would otherwise stall with nobody draining the master. The join must come before `received`
    // is compared.
    std::thread card([&] { received = pty.Receive(frame.size(), kSafetyBoundMs); });
    EXPECT_EQ(port->Write(frame.data(), frame.size()), WriteResult::Done);
    card.join();
    EXPECT_EQ(received, frame);
}

TEST_F(SerialPortTest, SecondOpenIsRefusedAsBusyAndSaysSoOnce) {
    SerialPortHandle first = OpenTool(pty);
    ASSERT_NE(first, nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::OpenSerialDevice(pty.SlavePath()), nullptr);
    const std::string firstTry = testing::internal::GetCapturedStderr();
    // The holder is this very process, so its own pid is expected. The space after the number
    // keeps pid 12 from matching 123.
    EXPECT_THAT(firstTry, HasSubstr(pty.SlavePath() + " is busy: held by another program (pid " +
                                    std::to_string(getpid()) + " "));

    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::OpenSerialDevice(pty.SlavePath()), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("busy")));

    // Once let go, the port opens again.
    first->Close();
    EXPECT_NE(platform::OpenSerialDevice(pty.SlavePath()), nullptr);
}

struct OpenFailureCase {
    const char* name;
    bool regularFile;  // else a path that does not exist
    const char* hint;  // after the path
};

class SerialOpenFailureTest : public SerialPortTest,
                              public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(SerialOpenFailureTest, IsRefusedWithAHint) {
    TempDir dir;
    const std::string path =
        GetParam().regularFile ? dir.Write("port", "not a tty") : dir.File("ttyUSB9");
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::OpenSerialDevice(path), nullptr);
    // The same path again: still refused, but with no second hint.
    EXPECT_EQ(platform::OpenSerialDevice(path), nullptr);
    const std::string traces = testing::internal::GetCapturedStderr();
    const std::string hint = std::string(GetParam().hint);
    EXPECT_THAT(traces, HasSubstr(hint));
    // The first and the last occurrence are at the same place only if there is just one. The check
    // above is needed too, because a hint that is absent would give npos on both sides.
    EXPECT_EQ(traces.find(hint), traces.rfind(hint)) << "the hint is shown once";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SerialOpenFailureTest,
    testing::Values(OpenFailureCase{"Missing", false, "/ttyUSB9: no such device"},
                    OpenFailureCase{"NotATerminal", true, "/port is not a serial port"}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) {
        return std::string(info.param.name);
    });

// ---- Hints that an unprivileged user sees: the child drops to nobody ----

constexpr uid_t kNobody = 65534;

[[noreturn]] void OpenAsNobodyAndExit(const std::string& path, bool expectExclusive = false) {
    // The order matters: after setuid the process may no longer change its groups. Dropping the
    // supplementary groups keeps a membership inherited from root from opening the device after
    // all.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    if (expectExclusive) {
        // The tty itself refuses the open, whatever the opener does afterwards.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // Exit code 4 means the tty did not refuse with EBUSY, 3 that the privileges could not be
        // dropped, 2 that the port opened, and 0 that it was refused as expected.
        if (fd >= 0 || errno != EBUSY) _exit(4);
    }
    const bool refused = platform::OpenSerialDevice(path) == nullptr;
    // _exit does not flush stdio, so the hint is pushed out by hand before the parent matches it.
    std::fflush(stderr);
    _exit(refused ? 0 : 2);
}

class SerialOpenDeathTest : public testing::Test {
  protected:
    void SetUp() override {
        // In this style the child starts the test program afresh and runs the test from its
        // beginning up to the EXPECT_EXIT, so it makes files and ptys of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A skip in SetUp leaves out the test body, but TearDown still runs.
        if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to an unprivileged user";
        ResetProcessState();
        platform::ForgetOpenHints();
    }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(SerialOpenDeathTest, PermissionDeniedNamesTheDialoutGroup) {
    TempDir dir;
    // Nobody must be able to pass through the directory, so that the refusal comes from the file's
    // own mode.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string path = dir.Write("ttyUSB0", "");
    // An empty regular file will do: the open is denied by its mode before it can matter that this
    // is no terminal.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EXIT(OpenAsNobodyAndExit(path), testing::ExitedWithCode(0),
                "permission denied opening .*/ttyUSB0: add your user to the dialout group "
                "\\(then log in again\\) or install the udev rule");
}

TEST_F(SerialOpenDeathTest, PortHeldExclusivelyIsBusyForOtherUsers) {
    // The slave may be opened by nobody, but the tool's TIOCEXCL keeps every other user out.
    PtyPair pty;
    // Ownership and mode let nobody in, so a refusal cannot be a matter of permissions. The child
    // has to drop root as well, because a privileged process may open a tty despite TIOCEXCL.
    ASSERT_EQ(chown(pty.SlavePath().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0600), 0);
    // Has to stay open until the child has exited, as the exclusive hold ends with it.
    SerialPortHandle holder = platform::OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(holder, nullptr);
    EXPECT_EXIT(OpenAsNobodyAndExit(pty.SlavePath(), true), testing::ExitedWithCode(0),
                "/dev/pts/[0-9]+ is busy: held by another program");  // the child's own pty
}

}  // namespace
