// The Win32 serial backend on real COM ports: ptys that ptyhost lends, mapped into the Wine
// prefix, with the far side driven from here through ptyhost.
//
// A COM port is exclusive on Windows (a second open fails with ERROR_ACCESS_DENIED), but not
// under Wine, where a second open succeeds: ExclusiveOpen skips itself under Wine and runs
// on Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include "FarSide.h"
#include "WineHost.h"
#include "platform/PortHints.h"
#include "platform/win32/Win32SerialPort.h"

namespace {

using platform::OpenSerialDevice;
using platform::ReadResult;
using platform::ReadState;
using platform::SerialPortHandle;
using platform::WriteResult;
using wine_tests::FarSide;

constexpr auto kHang = std::chrono::seconds(10);  // far beyond any step here

std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

// Polls a read until it is no longer pending.
ReadResult TestUntilEnded(platform::SerialPort& port) {
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    ReadResult result = port.TestRead();
    while (result.state == ReadState::Pending && std::chrono::steady_clock::now() < deadline) {
        ::Sleep(1);
        result = port.TestRead();
    }
    return result;
}

class Win32SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ForgetOpenHints();
        remote = FarSide::Lend();
        ASSERT_TRUE(remote);
        port = OpenSerialDevice(remote->PortName());
        ASSERT_TRUE(port) << remote->PortName();
    }

    std::unique_ptr<FarSide> remote;
    SerialPortHandle port;
};

TEST_F(Win32SerialPortTest, AllByteValuesPassUntouchedBothWays) {
    const std::vector<uint8_t> bytes = AllByteValues();
    ASSERT_EQ(port->Write(bytes.data(), bytes.size()), WriteResult::Done);
    EXPECT_EQ(remote->Receive(bytes.size()), bytes);

    std::vector<uint8_t> in(bytes.size());
    port->StartRead(in.data(), in.size(), platform::kNoReadBound);
    ASSERT_TRUE(remote->Send(bytes));
    const ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, bytes.size());
    EXPECT_EQ(in, bytes);
}

TEST_F(Win32SerialPortTest, ReplyInPiecesCompletesOneRead) {
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    ASSERT_TRUE(remote->Send({0x00, 0x81}));
    EXPECT_EQ(port->TestRead().state, ReadState::Pending);  // 3 bytes still to come
    EXPECT_TRUE(port->ReadPending());
    ASSERT_TRUE(remote->Send({0x0D, 0x0A, 0x1A}));
    const ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 5),
              (std::vector<uint8_t>{0x00, 0x81, 0x0D, 0x0A, 0x1A}));
    EXPECT_FALSE(port->ReadPending());
}

TEST_F(Win32SerialPortTest, BoundEndsTheReadWithWhatArrived) {
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, 300);
    ASSERT_TRUE(remote->Send({0x00, 0x81}));
    ReadResult result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(reply[1], 0x81);

    // Silence: the bound ends the read with nothing.
    port->StartRead(reply, sizeof reply, 50);
    result = port->WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 0u);
}

TEST_F(Win32SerialPortTest, ReadTestedLater) {
    // Completed while nobody waited: the next test finds it done, with every byte.
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    ASSERT_TRUE(remote->Send({1, 2, 3, 4, 5}));
    ReadResult result = TestUntilEnded(*port);
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(port->TestRead().state, ReadState::Failed);  // nothing outstanding now

    // A bound that passed while nobody waited completes the read at the next test.
    port->StartRead(reply, sizeof reply, 20);
    result = TestUntilEnded(*port);
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 0u);
}

TEST_F(Win32SerialPortTest, CancelLosesNoByte) {
    uint8_t first[5] = {};
    port->StartRead(first, sizeof first, platform::kNoReadBound);
    ASSERT_TRUE(remote->Send({7, 8}));
    const ReadResult cancelled = port->CancelRead();
    EXPECT_EQ(cancelled.state, ReadState::Aborted);
    ASSERT_LE(cancelled.count, 2u);
    EXPECT_FALSE(port->ReadPending());
    EXPECT_EQ(port->CancelRead().state, ReadState::Failed);  // nothing outstanding

    // What the cancelled read did not deliver is still there for the next one.
    uint8_t second[5] = {};
    port->StartRead(second, sizeof second, 1000);
    const ReadResult rest = port->WaitRead();
    std::vector<uint8_t> delivered(first, first + cancelled.count);
    delivered.insert(delivered.end(), second, second + rest.count);
    EXPECT_EQ(delivered, (std::vector<uint8_t>{7, 8})) << "cancelled with " << cancelled.count;
}

TEST_F(Win32SerialPortTest, CloseFromAnotherThreadEndsAPendingRead) {
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    auto waiting = std::async(std::launch::async, [&] { return port->WaitRead(); });
    port->Close();
    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(waiting.get().state, ReadState::Aborted);
    EXPECT_EQ(port->Write(reply, 1), WriteResult::InvalidHandle);
    port->Close();  // again: nothing happens
}

TEST_F(Win32SerialPortTest, CloseFromAnotherThreadEndsABlockedWrite) {
    // The far side reads nothing: the write soon has nowhere to go.
    const std::vector<uint8_t> frame(8 << 20, 0x5A);
    auto writing =
        std::async(std::launch::async, [&] { return port->Write(frame.data(), frame.size()); });
    EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    port->Close();
    ASSERT_EQ(writing.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(writing.get(), WriteResult::InvalidHandle);
}

TEST_F(Win32SerialPortTest, FarSideGoingAwayFailsTheReadThenTheWrite) {
    uint8_t reply[5] = {};
    port->StartRead(reply, sizeof reply, platform::kNoReadBound);
    remote->GoAway();
    auto waiting = std::async(std::launch::async, [&] { return port->WaitRead(); });
    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(waiting.get().state, ReadState::Failed);
    EXPECT_EQ(port->Write(reply, sizeof reply), WriteResult::InvalidHandle);
}

TEST(Win32SerialPortOpen, PortThatDoesNotExistIsExplainedOnce) {
    platform::ForgetOpenHints();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenSerialDevice("COM251"));
    EXPECT_FALSE(OpenSerialDevice("COM251"));
    const std::string traced = testing::internal::GetCapturedStderr();
    const std::string hint = "cannot open COM251: the port does not exist";
    ASSERT_NE(traced.find(hint), std::string::npos) << traced;
    EXPECT_EQ(traced.find(hint), traced.rfind(hint)) << traced;
}

TEST(Win32SerialPortOpen, ExclusiveOpen) {
    if (wine_tests::RunningUnderWine()) GTEST_SKIP() << "COM ports are not exclusive under Wine";
    std::unique_ptr<FarSide> remote = FarSide::Lend();
    ASSERT_TRUE(remote);
    SerialPortHandle first = OpenSerialDevice(remote->PortName());
    ASSERT_TRUE(first);
    platform::ForgetOpenHints();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenSerialDevice(remote->PortName()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("in use by another program"),
              std::string::npos);
}

TEST(Win32SerialPortSoak, OpensReadsAndClosesLeakNoHandle) {
    std::unique_ptr<FarSide> remote = FarSide::Lend();
    ASSERT_TRUE(remote);
    auto handles = [] {
        DWORD count = 0;
        GetProcessHandleCount(GetCurrentProcess(), &count);
        return count;
    };
    auto round = [&](int i) {
        SerialPortHandle port = OpenSerialDevice(remote->PortName());
        ASSERT_TRUE(port);
        uint8_t reply[5] = {};
        const uint8_t hello = uint8_t(i);
        ASSERT_EQ(port->Write(&hello, 1), WriteResult::Done);
        ASSERT_EQ(remote->Receive(1), std::vector<uint8_t>{hello});
        port->StartRead(reply, sizeof reply, 1000);
        ASSERT_TRUE(remote->Send({1, 2, 3, 4, 5}));
        ASSERT_EQ(port->WaitRead().count, 5u);
        port->StartRead(reply, sizeof reply, platform::kNoReadBound);
        if (i % 3 == 0) port->CancelRead();
        if (i % 3 == 1) port->Close();  // a read left pending under a closed port
        // i % 3 == 2: the port goes with its read pending
    };
    round(0);  // the first open may allocate for good (Winsock, the hint set)
    const DWORD before = handles();
    for (int i = 1; i <= 60; ++i) {
        round(i);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(handles(), before);
}

}  // namespace
