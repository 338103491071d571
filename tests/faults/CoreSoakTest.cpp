// The soak of the core without the window, in one process: many runs of the slot-0 download
// worker (port acquisition and image transfer) against a fresh simulated card in process, each
// with a fault that makes the worker return, drawn by a seeded generator. Each run must end
// with its message and state; after all of them the process must hold the descriptors, threads
// and ports it held after the first.
//
// DLV_SOAK_TRANSFERS (default 40), DLV_SOAK_SEED.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ProcessCounts.h"
#include "cardsim/MemoryPort.h"
#include "cardsim/SimulatedCard.h"
#include "common/CardInterface.h"
#include "common/DownloadJob.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "control/DownloadWorker.h"
#include "imagetool/ImageBuilder.h"
#include "link/Slots.h"
#include "link/TransferSettings.h"
#include "link/WorkerThread.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "transfer/CardFixture.h"

namespace {

using cardsim::Reply;

constexpr uint64_t kDefaultTransfers = 40;
constexpr uint64_t kDefaultSeed = 20090324;
// The reply bound becomes 100 ms, the pauses around the handshake 2 ms.
constexpr double kSoakTimeScale = 0.01;
constexpr uint32_t kPayload = 0x100;
constexpr uint32_t kWorkerBoundMs = 20000;

// A fault that ends the worker by return, and how it ends.
struct CoreFault {
    const char* name;
    std::function<void(cardsim::CardConfig&)> configure;
    std::optional<Posted> lastMessage;  // none: the worker posts nothing after connecting
    int32_t state;                      // g_nUpgradeState afterwards
    bool pullOutInHandshake = false;
};

const std::vector<CoreFault>& CoreFaults() {
    static const std::vector<CoreFault> faults = {
        {"no reply", [](auto& c) { c.replies.Set(2, Reply::Silent()); }, LinkError(),
         kUpgradeAccepted},
        {"error code 0x02", [](auto& c) { c.replies.Set(1, Reply::Code(0x02)); }, DeviceError(0x02),
         kUpgradeAccepted},
        {"error code 0x03", [](auto& c) { c.replies.Set(3, Reply::Code(0x03)); }, DeviceError(0x03),
         kUpgradeAccepted},
        {"error code 0x01 three times",
         [](auto& c) { c.replies.SetRange(2, 4, Reply::Code(0x01)); }, DeviceError(0x01),
         kUpgradeAccepted},
        {"unrecognised code five times",
         [](auto& c) { c.replies.SetRange(1, 5, Reply::Code(0x55)); }, LinkError(),
         kUpgradeAccepted},
        {"disconnect", [](auto& c) { c.replies.Set(2, Reply::Disconnect()); }, LinkError(),
         kUpgradeAccepted},
        {"final error code", [](auto& c) { c.replies.SetFinal(Reply::Code(0x02)); }, Progress(100),
         kUpgradeFailed},
        {"final no reply", [](auto& c) { c.replies.SetFinal(Reply::Silent()); }, Progress(100),
         kUpgradeFailed},
        {"download port never opens", [](auto& c) { c.downloadOpenFailures = 5; }, OpenFailed(),
         kUpgradeFailed},
        {"disconnect in the handshake", [](auto& c) { c.readyDelayMs = 86400000; }, std::nullopt,
         kUpgradeFailed, true},
    };
    return faults;
}

class CoreSoak : public testing::Test {
  protected:
    void SetUp() override {
        imagetool::ImageRecipe recipe;
        recipe.segments = {Segment(1, Pattern(600, 1)), Segment(4, Pattern(300, 2))};
        m_image = m_dir.Write("datafile_s", imagetool::BuildImage(recipe));
    }
    void TearDown() override { ResetProcessState(); }

    // One worker run against a fresh card; empty when it ended as `fault` says.
    std::string RunOnce(const CoreFault& fault);

    TempDir m_dir;
    std::string m_image;
};

std::string CoreSoak::RunOnce(const CoreFault& fault) {
    ResetProcessState();
    platform::SetTimeScale(kSoakTimeScale);
    g_nPayloadSize = kPayload;
    RecordingWindow window;
    SetMainWindow(&window);
    cardsim::CardConfig config;
    config.initialMode = cardsim::CardMode::Download;
    fault.configure(config);
    cardsim::SimulatedCard card(config);
    if (!card.Start()) return "the card does not start: " + card.LastError();
    platform::SetPortSystem(&card);

    DownloadJob job{&window, m_image, 1};
    WorkerThreadHandle worker = WorkerThread::Start([&job] { return SlotWorkerProc0(&job); });
    g_hSlotThread.Set(0, worker);
    if (fault.pullOutInHandshake) {
        card.WaitUntil([](const cardsim::Transcript& t) { return t.handshakeBytesIgnored > 0; });
        card.Unplug();
    }
    std::string failure;
    if (!worker->JoinFor(kWorkerBoundMs)) failure = "the worker did not return";
    const std::vector<Posted> posted = PostedMessages(window);
    const std::optional<Posted> last = posted.empty() || posted.back() == Connected()
                                           ? std::nullopt
                                           : std::optional<Posted>(posted.back());
    if (failure.empty() && last != fault.lastMessage) {
        failure = "it ended with " + (last ? testing::PrintToString(*last) : "no message");
    }
    if (failure.empty() && g_nUpgradeState.load() != fault.state) {
        failure = "upgrade state " + std::to_string(g_nUpgradeState.load());
    }
    // As the supervisor ends a failed upgrade: the worker stopped, its port closed.
    ResetSlot(0, true);
    worker->JoinFor(kWorkerBoundMs);
    ResetProcessState();
    return failure;
}

TEST_F(CoreSoak, WorkersThatEndInFailureLeaveNoDescriptorOrThread) {
    const uint64_t transfers = faults::EnvNumber("DLV_SOAK_TRANSFERS", kDefaultTransfers);
    const uint64_t seed = faults::EnvNumber("DLV_SOAK_SEED", kDefaultSeed);
    std::printf("core soak: %llu transfers, seed %llu\n", (unsigned long long)transfers,
                (unsigned long long)seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 generator(seed);
    std::uniform_int_distribution<size_t> pick(0, CoreFaults().size() - 1);

    // The first run settles what a process keeps once it has run the core at all; its worker
    // may take a moment to be gone.
    const int threadsAtStart = faults::CountProcess().threads;
    ASSERT_EQ(RunOnce(CoreFaults()[0]), "");
    const int threadsBefore = faults::SettledThreadCount(threadsAtStart);
    const faults::ProcessCounts before = faults::CountProcess();
    const size_t portsBefore = cardsim::MemoryPortsAlive();
    int failures = 0;
    for (uint64_t i = 0; i < transfers; ++i) {
        const CoreFault& fault = CoreFaults()[pick(generator)];
        const std::string failure = RunOnce(fault);
        if (failure.empty()) continue;
        ++failures;
        ADD_FAILURE() << "transfer " << i + 1 << " (seed " << seed << "), " << fault.name << ": "
                      << failure;
    }
    const int threadsAfter = faults::SettledThreadCount(threadsBefore);
    const faults::ProcessCounts after = faults::CountProcess();
    std::printf("core soak: %d failures; descriptors %d -> %d, threads %d -> %d\n", failures,
                before.openFds, after.openFds, threadsBefore, threadsAfter);
    EXPECT_EQ(after.openFds, before.openFds) << "descriptors leaked";
    EXPECT_EQ(cardsim::MemoryPortsAlive(), portsBefore) << "ports left behind";
    EXPECT_EQ(threadsAfter, threadsBefore) << "threads left behind";
}

}  // namespace
