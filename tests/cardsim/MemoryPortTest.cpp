// The in-memory port pair behind the serial seam, and the ports by name built on it: what the
// card's in-process link and the protocol tests rely on.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "cardsim/MemoryPort.h"
#include "cardsim/MemoryPortSystem.h"
#include "control/PortDiscovery.h"
#include "support/ProcessState.h"

namespace {

using cardsim::MemoryPort;
using cardsim::MemoryPortPair;
using platform::kNoReadBound;
using platform::ReadResult;
using platform::ReadState;
using platform::WriteResult;
using Bytes = std::vector<uint8_t>;

// Long enough to be a real wait, short enough not to slow the tests, for reads that are meant to
// run out.
constexpr uint32_t kShortBoundMs = 30;

bool WriteAll(platform::SerialPort& port, const Bytes& bytes) {
    return port.Write(bytes.data(), bytes.size()) == WriteResult::Done;
}

// A read of `size` bytes with `boundMs`, waited for; the bytes it delivered.
Bytes ReadWaiting(platform::SerialPort& port, size_t size, uint32_t boundMs, ReadResult& result) {
    // The port fills this buffer between StartRead and the end of WaitRead, so it must keep its
    // place until then. It is cut to the delivered count afterwards, as a read can end with fewer
    // bytes than asked for.
    Bytes buffer(size);
    port.StartRead(buffer.data(), size, boundMs);
    result = port.WaitRead();
    buffer.resize(result.count);
    return buffer;
}

// Each test gets a fresh pair. The references are bound to the two ends, so pair has to be
// declared before them, and a reference is dead once its end has been released.
class MemoryPortTest : public testing::Test {
  protected:
    MemoryPortPair pair = cardsim::MakeMemoryPortPair();
    MemoryPort& tool = *pair.first;
    MemoryPort& device = *pair.second;
};

TEST_F(MemoryPortTest, BytesPassBothWaysAndPiecesMakeOneRead) {
    // Holds each byte value once, so a port that changed or swallowed a control character would be
    // caught.
    Bytes all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
    ASSERT_TRUE(WriteAll(tool, all));
    EXPECT_EQ(device.UnreadByPeer(), 0u);
    // Counts what this end has sent and the other has not read yet, which is why it is 256 for
    // tool and 0 for device.
    EXPECT_EQ(tool.UnreadByPeer(), all.size());
    ReadResult result;
    EXPECT_EQ(ReadWaiting(device, all.size(), kNoReadBound, result), all);
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(tool.UnreadByPeer(), 0u);

    uint8_t reply[5] = {};
    // The read is started before anything arrives: two bytes leave it pending, and the next four
    // complete it with five and leave one over.
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    ASSERT_TRUE(WriteAll(device, {0x00, 0x81}));
    EXPECT_EQ(tool.TestRead().state, ReadState::Pending);
    EXPECT_TRUE(tool.ReadPending());
    ASSERT_TRUE(WriteAll(device, {0x00, 0x00, 0x00, 0x99}));  // one byte more than asked for
    result = tool.WaitRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(Bytes(reply, reply + 5), (Bytes{0x00, 0x81, 0x00, 0x00, 0x00}));
    // Asks for five bytes but one is there, so this read lasts until its bound and then returns
    // the single byte.
    EXPECT_EQ(ReadWaiting(tool, 5, kShortBoundMs, result), Bytes{0x99}) << "left for the next";
}

TEST_F(MemoryPortTest, TheBoundEndsAWaitedAndATestedReadAsDone) {
    for (const bool byTest : {false, true}) {
        SCOPED_TRACE(byTest ? "tested" : "waited");
        ASSERT_TRUE(WriteAll(device, {1, 2}));
        uint8_t reply[5] = {};
        tool.StartRead(reply, sizeof reply, kShortBoundMs);
        ReadResult result = tool.TestRead();
        if (byTest) {
            // TestRead returns at once, so the loop polls until the bound has passed.
            while (result.state == ReadState::Pending) {
                std::this_thread::yield();
                result = tool.TestRead();
            }
        } else {
            result = tool.WaitRead();
        }
        EXPECT_EQ(result.state, ReadState::Done);
        // Done does not mean full: when the bound ends a read, the count tells how much of the
        // buffer is valid. Both bytes are taken in each pass, so the second starts with an empty
        // port.
        EXPECT_EQ(result.count, 2u);
        EXPECT_FALSE(tool.ReadPending());
    }
    // A bound of 0 takes what is there and waits for nothing.
    ReadResult result;
    EXPECT_TRUE(ReadWaiting(tool, 5, 0, result).empty());
    EXPECT_EQ(result.state, ReadState::Done);
}

TEST_F(MemoryPortTest, CancelSaysWhatTheReadDelivered) {
    // With no read outstanding there is nothing to abort, so the answer is Failed and not Aborted.
    EXPECT_EQ(tool.CancelRead().state, ReadState::Failed) << "nothing outstanding";
    uint8_t reply[5] = {};
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    ASSERT_TRUE(WriteAll(device, {7, 8}));
    ReadResult result = tool.CancelRead();
    EXPECT_EQ(result.state, ReadState::Aborted);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(reply[1], 8);
    // The first cancel has ended the read, so its two bytes are reported once and not again here.
    result = tool.CancelRead();
    EXPECT_EQ(result.state, ReadState::Failed);
    EXPECT_EQ(result.count, 0u);

    // All bytes in: the read has completed, and the cancel says so.
    tool.StartRead(reply, 2, kNoReadBound);
    ASSERT_TRUE(WriteAll(device, {9, 10}));
    result = tool.CancelRead();
    EXPECT_EQ(result.state, ReadState::Done);
    EXPECT_EQ(result.count, 2u);
}

TEST_F(MemoryPortTest, CloseFromAnotherThreadAbortsAnUnboundedWait) {
    uint8_t reply[5] = {};
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    std::future<ReadResult> waited =
        std::async(std::launch::async, [&] { return tool.WaitRead(); });
    // Makes sure the other thread is already blocked in WaitRead. Otherwise Close could come
    // first, and the test would not show that it wakes a waiting reader.
    ASSERT_TRUE(tool.WaitUntilReadBlocks());
    tool.Close();
    // Bounds the wait for the result, since the read itself has no bound.
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waited.get().state, ReadState::Aborted);

    tool.Close();  // again: nothing more happens
    // An end closed by its own side refuses even an empty write. Compare the next test, where the
    // other end went and the empty write is Done.
    EXPECT_EQ(tool.Write(nullptr, 0), WriteResult::InvalidHandle);
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    EXPECT_EQ(tool.TestRead().state, ReadState::Aborted);
}

TEST_F(MemoryPortTest, TheOtherEndSeesAClosedEndAsTheDeviceGone) {
    ASSERT_TRUE(WriteAll(device, {0x00, 0x81}));
    uint8_t reply[5] = {};
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    std::future<ReadResult> waited =
        std::async(std::launch::async, [&] { return tool.WaitRead(); });
    ASSERT_TRUE(tool.WaitUntilReadBlocks());
    device.Close();
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ReadResult result = waited.get();
    // Failed tells that the other end went, Aborted that this end was closed. A caller needs the
    // difference to tell a lost device from its own shutdown.
    EXPECT_EQ(result.state, ReadState::Failed);
    EXPECT_EQ(result.count, 2u) << "what came before it went still counts";

    const uint8_t byte = 0x7E;
    EXPECT_EQ(tool.Write(&byte, 1), WriteResult::InvalidHandle);
    EXPECT_EQ(tool.Write(nullptr, 0), WriteResult::Done) << "as a tty whose device went";
    // A read started after the loss fails at once, even without a bound, instead of waiting for
    // bytes that cannot come.
    tool.StartRead(reply, sizeof reply, kNoReadBound);
    EXPECT_EQ(tool.TestRead().state, ReadState::Failed);
}

TEST_F(MemoryPortTest, UnplugTakesBothEndsAndTheBytesOnTheirWay) {
    const auto deviceInputs = std::make_shared<int>(0);  // the ends outlive this test's body
    device.SetOnInput([deviceInputs] { ++*deviceInputs; });
    ASSERT_TRUE(WriteAll(tool, {1, 2, 3}));
    // One call for the write, not one for each of its three bytes.
    EXPECT_EQ(*deviceInputs, 1);
    device.Unplug();
    EXPECT_EQ(*deviceInputs, 2) << "the device end hears that the link went";
    const uint8_t byte = 0;
    for (MemoryPort* end : {&tool, &device}) {
        EXPECT_EQ(end->Write(&byte, 1), WriteResult::InvalidHandle);
        ReadResult result;
        // The three bytes sent before are gone, unlike after a plain Close, where they could still
        // be read. Without a bound this returns because the link is down.
        EXPECT_TRUE(ReadWaiting(*end, 3, kNoReadBound, result).empty());
        EXPECT_EQ(result.state, ReadState::Failed);
    }
}

TEST_F(MemoryPortTest, AnEndLetGoIsClosed) {
    // From here on tool refers to a released end and must not be used.
    pair.first.reset();
    ReadResult result;
    ReadWaiting(device, 1, kNoReadBound, result);
    EXPECT_EQ(result.state, ReadState::Failed);
}

// ---- Ports by name ----

TEST(MemoryDeviceTest, OneOpenAtATimeEachAFreshPair) {
    cardsim::MemoryDevice port;
    MemoryPortPair first = port.Open();
    ASSERT_TRUE(first.first && first.second);
    // A refused open gives an empty pair, so callers have to test it before they use an end.
    EXPECT_FALSE(port.Open().first) << "the port is exclusive";
    ASSERT_TRUE(WriteAll(*first.second, {1, 2}));  // the device answers; nobody reads it
    ASSERT_TRUE(WriteAll(*first.first, {3}));
    first.first->Close();

    MemoryPortPair second = port.Open();
    ASSERT_TRUE(second.first);
    ReadResult result;
    // The bytes 1 and 2 were left unread in the first pair. A bound of 0 is enough, as leftovers
    // would be there already.
    EXPECT_TRUE(ReadWaiting(*second.first, 1, 0, result).empty()) << "nothing left over";
    // Two bytes are asked for without a bound and one comes: the closed tool end finishes the
    // read.
    EXPECT_EQ(ReadWaiting(*first.second, 2, kNoReadBound, result), Bytes{3})
        << "what the tool sent before it closed still reaches the device";

    // Ends the open pair and also refuses later opens, while Close above just made the port free
    // again.
    port.Unplug();
    EXPECT_FALSE(WriteAll(*second.first, {1}));
    EXPECT_FALSE(port.Open().first);
}

TEST(MemoryPortSystemTest, ListsFindsAndOpensItsPortsAndHandsTheDeviceEnds) {
    ResetProcessState();
    cardsim::MemoryPortSystem ports;
    ports.Add("ttyS0", "Communications Port");
    ports.Add("ttyUSB3", "Korvan ZOKA Diagnoses Interface (ttyUSB3)");
    // The process-wide setting now points to a local object, so nothing may use it once this test
    // has returned.
    platform::SetPortSystem(&ports);
    const std::vector<platform::PortInfo> list = ports.ListPorts();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].devicePath, "memory:ttyUSB3");
    // Part of the description is enough to find the port, and the answer is its name, not its
    // path.
    EXPECT_EQ(FindPortByDescription("Korvan ZOKA Diagnoses"), "ttyUSB3");

    EXPECT_FALSE(ports.OpenPort("ttyACM0"));
    platform::SerialPortHandle tool = ports.OpenPort("ttyUSB3");
    ASSERT_TRUE(tool);
    ASSERT_TRUE(WriteAll(*tool, {0x41}));
    // Gives the device end of the open made above. The byte written before anyone took this end
    // has waited in the pair.
    const std::shared_ptr<MemoryPort> device = ports.NextOpen("ttyUSB3");
    ASSERT_TRUE(device);
    ReadResult result;
    EXPECT_EQ(ReadWaiting(*device, 1, kNoReadBound, result), Bytes{0x41});
    EXPECT_FALSE(ports.NextOpen("ttyUSB3", 10)) << "one open, one device end";

    // Takes the port off the list and also breaks the link that is still open on it.
    ports.Remove("ttyUSB3");
    EXPECT_EQ(ports.ListPorts().size(), 1u);
    EXPECT_FALSE(WriteAll(*tool, {1})) << "unplugged";
    ResetProcessState();
}

}  // namespace
