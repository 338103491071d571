// The download slots: emptying a slot with and without stopping its worker, and whole names
// for readers while other threads write.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/MemoryPort.h"
#include "link/Slots.h"
#include "platform/SerialPort.h"
#include "support/ProcessState.h"

using platform::ReadResult;
using platform::ReadState;
using platform::SerialPortHandle;

namespace {

constexpr uint32_t kJoinBoundMs = 20000;

void ExpectSlotEmpty(int slot) {
    EXPECT_EQ(g_hSlotThread.Get(slot), nullptr);
    EXPECT_EQ(g_strSlotPort.Get(slot), "");
    EXPECT_EQ(g_hSlotPort.Get(slot), nullptr);
}

// Slot `slot` in the "port open" state: a worker waiting for the card's reply on an in-process
// port.
class SlotsTest : public testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override {
        if (port) port->Close();  // ends a worker that was left running
        if (worker) worker->JoinFor(kJoinBoundMs);
        ResetProcessState();
    }

    void FillSlot(int slot) {
        cardsim::MemoryPortPair pair = cardsim::MakeMemoryPortPair();
        port = pair.first;
        card = pair.second;
        port->StartRead(reply, sizeof reply, platform::kNoReadBound);
        worker = WorkerThread::Start([this] {
            readResult = port->WaitRead();
            readState.store(readResult.state);
            return 0u;
        });
        g_hSlotThread.Set(slot, worker);
        g_strSlotPort.Set(slot, "ttyUSB0");
        g_hSlotPort.Set(slot, port);
    }

    SerialPortHandle port;
    std::shared_ptr<cardsim::MemoryPort> card;
    WorkerThreadHandle worker;
    uint8_t reply[5] = {};
    ReadResult readResult;
    std::atomic<ReadState> readState{ReadState::Pending};
};

TEST_F(SlotsTest, ResetWithTerminateStopsTheWorkerAndAbortsItsRead) {
    FillSlot(3);
    EXPECT_EQ(ResetSlot(3, true), 1);
    ExpectSlotEmpty(3);
    EXPECT_TRUE(worker->StopRequested());
    ASSERT_TRUE(worker->JoinFor(kJoinBoundMs)) << "closing the port must end the pending read";
    EXPECT_EQ(readResult.state, ReadState::Aborted);
    EXPECT_EQ(worker->ExitCode(), 1u);  // as for a thread stopped from outside
    const uint8_t byte = 0x7E;
    EXPECT_EQ(port->Write(&byte, 1), platform::WriteResult::InvalidHandle);
}

TEST_F(SlotsTest, ResetWithoutTerminateLeavesPortOpenAndWorkerRunning) {
    FillSlot(0);
    EXPECT_EQ(ResetSlot(0, false), 1);
    ExpectSlotEmpty(0);
    EXPECT_FALSE(IsPortHeldBySlot("ttyUSB0"));  // a later search may offer it again
    EXPECT_FALSE(worker->StopRequested());
    EXPECT_FALSE(worker->Finished());

    // The port still works for its owner: the card's reply completes the worker's read.
    const uint8_t byte = 0x7E;
    EXPECT_EQ(port->Write(&byte, 1), platform::WriteResult::Done);
    uint8_t received = 0;
    card->StartRead(&received, 1, platform::kNoReadBound);
    EXPECT_EQ(card->WaitRead().count, 1u);
    EXPECT_EQ(received, 0x7E);
    const uint8_t ready[] = {0x00, 0x81, 0x00, 0x00, 0x00};
    ASSERT_EQ(card->Write(ready, sizeof ready), platform::WriteResult::Done);
    ASSERT_TRUE(worker->JoinFor(kJoinBoundMs));
    EXPECT_EQ(readResult.state, ReadState::Done);
    EXPECT_EQ(reply[1], 0x81);
    EXPECT_EQ(worker->ExitCode(), 0u);
}

// Every state of a slot: ResetSlot empties it, with or without terminate, and returns 1.
struct SlotStateCase {
    const char* label;
    bool withThread;
    const char* portName;
    bool terminate;
};

class SlotStateTest : public testing::TestWithParam<SlotStateCase> {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_P(SlotStateTest, ResetEmptiesTheSlot) {
    const SlotStateCase& c = GetParam();
    WorkerThreadHandle idle;
    if (c.withThread) {
        idle = WorkerThread::Start([] {
            while (!WorkerThread::CurrentStopRequested()) std::this_thread::yield();
            return 0u;
        });
        g_hSlotThread.Set(5, idle);
    }
    g_strSlotPort.Set(5, c.portName);
    g_strSlotPort.Set(6, "ttyACM1");  // a neighbour that must stay

    EXPECT_EQ(ResetSlot(5, c.terminate), 1);
    ExpectSlotEmpty(5);
    EXPECT_EQ(g_strSlotPort.Get(6), "ttyACM1");
    if (idle) {
        EXPECT_EQ(idle->StopRequested(), c.terminate);
        idle->RequestStop();
        EXPECT_TRUE(idle->JoinFor(kJoinBoundMs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, SlotStateTest,
    testing::Values(SlotStateCase{"EmptyWithTerminate", false, "", true},
                    SlotStateCase{"EmptyWithoutTerminate", false, "", false},
                    SlotStateCase{"SearchingWithTerminate", true, "", true},
                    SlotStateCase{"PortNamedWithTerminate", true, "ttyUSB0", true},
                    SlotStateCase{"PortNamedWithoutTerminate", true, "ttyUSB0", false}),
    [](const testing::TestParamInfo<SlotStateCase>& info) {
        return std::string(info.param.label);
    });

class SlotNamesTest : public testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(SlotNamesTest, HeldNamesCompareExactly) {
    g_strSlotPort.Set(7, "ttyUSB0");
    EXPECT_TRUE(IsPortHeldBySlot("ttyUSB0"));
    EXPECT_FALSE(IsPortHeldBySlot("TTYUSB0"));
    EXPECT_FALSE(IsPortHeldBySlot("ttyUSB"));
    EXPECT_FALSE(IsPortHeldBySlot("ttyUSB00"));
    EXPECT_FALSE(IsPortHeldBySlot(""));  // free slots hold the empty name, which is no port
}

// Writers of names that differ in letter and in length, so that most writes reallocate:
// unguarded, a read would see one name's letters at another's length, or the writes would
// corrupt the heap. Every read must be one whole name, and the last write of each slot stays.
TEST_F(SlotNamesTest, ReadersSeeWholeNamesWhileOtherThreadsWrite) {
    constexpr int kWriters = 4, kReaders = 4, kWrites = 20000;
    // Writer w's names: one letter of its own, 1 to 96 long, past any small-string buffer.
    auto name = [](int writer, int i) {
        return std::string(size_t(1 + (i * 37 + writer * 11) % 96), char('a' + writer));
    };
    auto isWhole = [](const std::string& seen) {
        if (seen.empty()) return true;
        const int writer = seen[0] - 'a';
        return writer >= 0 && writer < kWriters && seen.size() <= 96 &&
               seen.find_first_not_of(seen[0]) == std::string::npos;
    };
    std::atomic<int> writing{kWriters};
    std::atomic<int> torn{0}, reads{0};

    auto reader = [&](int slot) {
        while (writing.load() > 0) {
            const std::string seen = g_strSlotPort.Get(slot);
            if (!isWhole(seen)) torn.fetch_add(1);
            reads.fetch_add(1);
            IsPortHeldBySlot(name(0, 1));  // the search's reader, under the same writers
        }
    };
    // Writers 0 and 1 share slot 0; 2 and 3 share slot 1.
    auto writer = [&](int w) {
        for (int i = 0; i < kWrites; ++i) g_strSlotPort.Set(w / 2, name(w, i));
        writing.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) threads.emplace_back(reader, r % 2);
    for (int w = 0; w < kWriters; ++w) threads.emplace_back(writer, w);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
    for (int slot = 0; slot < 2; ++slot) {
        const std::string last = g_strSlotPort.Get(slot);
        EXPECT_TRUE(last == name(2 * slot, kWrites - 1) || last == name(2 * slot + 1, kWrites - 1))
            << last;
    }
}

}  // namespace
