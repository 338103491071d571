// The slot-0 worker: waiting for the download port, taking it into slot 0, opening it with
// retries, and handing it to the transfer. The card fails the first data datagram with 0x02,
// so that no test ends the process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/DownloadJob.h"
#include "common/SharedState.h"
#include "control/DownloadWorker.h"
#include "link/Slots.h"
#include "link/WorkerThread.h"
#include "transfer/CardFixture.h"

namespace {

using cardsim::Reply;

constexpr char kSearchingText[] = "正在查找下载端口（请确保已插入数据卡）...";
constexpr char kUpgradingText[] = "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作";
constexpr uint32_t kJoinBoundMs = 20000;

int CountStatus(const std::vector<WindowEvent>& events, const std::string& text) {
    int count = 0;
    for (const WindowEvent& event : events) {
        count += event.kind == WindowEvent::Kind::ControlText &&
                 event.controlId == IDC_STATUS_LINE && event.text == text;
    }
    return count;
}

std::vector<std::string> LabelTexts(const std::vector<WindowEvent>& events) {
    std::vector<std::string> out;
    for (const WindowEvent& event : events) {
        if (event.kind == WindowEvent::Kind::ControlText && event.controlId == IDC_MAIN_LABEL) {
            out.push_back(event.text);
        }
    }
    return out;
}

class DownloadWorkerTest : public CardTest {
  protected:
    void SetUp() override {
        CardTest::SetUp();
        imagetool::ImageRecipe recipe;
        recipe.segments = {Segment(1, Pattern(0x10, 1))};
        m_job.hNotifyWnd = &m_window;
        m_job.strImagePath = WriteImage(recipe);
    }
    void TearDown() override {
        // A worker still running is stopped the way the supervisor stops it.
        if (m_worker && !m_worker->Finished()) {
            ResetSlot(0, true);
            EXPECT_TRUE(m_worker->JoinFor(kJoinBoundMs));
        }
        CardTest::TearDown();
    }

    // The card as the worker meets it; its first data datagram is refused, and so is the
    // final datagram where a test gets that far.
    void StartRefusingCard(const std::function<void(cardsim::CardConfig&)>& change = {}) {
        StartCard([&](cardsim::CardConfig& config) {
            config.replies.Set(1, Reply::Code(card::DL_REPLY_ERROR2));
            config.replies.SetFinal(Reply::Code(card::DL_REPLY_ERROR2));
            if (change) change(config);
        });
    }
    void StartWorker() {
        DownloadJob* job = &m_job;
        m_worker = WorkerThread::Start([job] { return SlotWorkerProc0(job); });
        g_hSlotThread.Set(0, m_worker);  // as the supervisor records it
    }
    bool WorkerEnds() { return m_worker->JoinFor(kJoinBoundMs); }
    int StatusCount(const std::string& text) const { return CountStatus(m_window.Events(), text); }
    std::vector<std::string> MainLabelTexts() const { return LabelTexts(m_window.Events()); }
    // Waits until the status line has shown `text` at least `count` times.
    bool WaitForStatus(const std::string& text, int count) {
        return m_window.WaitUntil([&text, count](const std::vector<WindowEvent>& events) {
            return CountStatus(events, text) >= count;
        });
    }
    // The worker reached the card and ran the transfer to the refused first datagram.
    void ExpectTransferRanOnCardPort() {
        EXPECT_EQ(m_worker->ExitCode(), 0u);
        EXPECT_EQ(MainLabelTexts(), (std::vector<std::string>{kSearchingText, kUpgradingText}));
        EXPECT_EQ(PostedMessages(m_window),
                  (std::vector<Posted>{Connected(), DeviceError(card::DL_REPLY_ERROR2)}));
        EXPECT_EQ(g_strSlotPort.Get(0), m_downloadPortName);
        EXPECT_TRUE(g_hSlotPort.Get(0));
        EXPECT_EQ(m_card->GetTranscript().downloadOpens, 1);
        EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
    }

    DownloadJob m_job;
    WorkerThreadHandle m_worker;
};

TEST_F(DownloadWorkerTest, OpensThePortAndRunsTheTransfer) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard());
    StartWorker();
    ASSERT_TRUE(WorkerEnds());
    ExpectTransferRanOnCardPort();
    EXPECT_TRUE(ContainsInOrder(m_window.StatusTexts(),
                                {"打开串口。。。", "OpenUsbvcomVarro", "找到串口2:ttyACM0",
                                 "OpenUsbvcomVarro", "ReadFile from varro card"}));
}

TEST_F(DownloadWorkerTest, WaitsForADownloadPortThatAppearsLate) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard(
        [](cardsim::CardConfig& config) { config.initialMode = cardsim::CardMode::Unplugged; }));
    StartWorker();
    ASSERT_TRUE(WaitForStatus("找到串口2:", 20));
    EXPECT_FALSE(m_worker->Finished());
    EXPECT_EQ(g_strSlotPort.Get(0), "");
    m_card->Plug(cardsim::CardMode::Download);

    ASSERT_TRUE(WorkerEnds());
    ExpectTransferRanOnCardPort();
}

TEST_F(DownloadWorkerTest, OpenThatFailsFourTimesSucceedsAtTheFifth) {
    ASSERT_NO_FATAL_FAILURE(
        StartRefusingCard([](cardsim::CardConfig& config) { config.downloadOpenFailures = 4; }));
    StartWorker();
    ASSERT_TRUE(WorkerEnds());
    ExpectTransferRanOnCardPort();
    EXPECT_EQ(StatusCount("OpenUsbvcomVarro"), 2 * 5);  // each attempt searches afresh
    EXPECT_EQ(StatusCount("找到串口2:ttyACM0"), 5);
}

TEST_F(DownloadWorkerTest, OpenThatFailsFiveTimesGivesUp) {
    ASSERT_NO_FATAL_FAILURE(
        StartRefusingCard([](cardsim::CardConfig& config) { config.downloadOpenFailures = 5; }));
    StartWorker();
    ASSERT_TRUE(WorkerEnds());

    EXPECT_EQ(m_worker->ExitCode(), 0u);
    EXPECT_EQ(PostedMessages(m_window), (std::vector<Posted>{OpenFailed(0)}));
    EXPECT_EQ(MainLabelTexts(), (std::vector<std::string>{kSearchingText}));
    EXPECT_EQ(g_strSlotPort.Get(0), "");
    EXPECT_FALSE(g_hSlotPort.Get(0));
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeFailed);
    EXPECT_EQ(m_card->GetTranscript().downloadOpens, 0);
}

TEST_F(DownloadWorkerTest, SkipsAMatchingPortHeldByAnotherSlot) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard([](cardsim::CardConfig& config) {
        config.decoys.push_back({"ttyACM9", card::kDownloadPortDescription, true, true});
    }));
    g_strSlotPort.Set(3, "ttyACM9");
    StartWorker();
    ASSERT_TRUE(WorkerEnds());
    ExpectTransferRanOnCardPort();
    EXPECT_EQ(g_strSlotPort.Get(3), "ttyACM9");
}

// With two free matching ports the one the search returns, the last listed, is taken: here a
// port that never answers, so the worker stays in the handshake until it is reset.
TEST_F(DownloadWorkerTest, TakesThePortTheSearchReturns) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard([](cardsim::CardConfig& config) {
        config.decoys.push_back({"ttyACM9", card::kDownloadPortDescription, true, true});
    }));
    StartWorker();
    ASSERT_TRUE(WaitForStatus("ReadFile over", 3));
    EXPECT_EQ(g_strSlotPort.Get(0), "ttyACM9");
    EXPECT_EQ(m_card->GetTranscript().downloadOpens, 0);

    ResetSlot(0, true);
    ASSERT_TRUE(WorkerEnds());
    EXPECT_EQ(m_window.StatusTexts().back(), "WriteFile error first time");
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeFailed);
}

TEST_F(DownloadWorkerTest, StopWhileSearchingEndsWithoutFailure) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard(
        [](cardsim::CardConfig& config) { config.initialMode = cardsim::CardMode::Unplugged; }));
    StartWorker();
    ASSERT_TRUE(WaitForStatus("找到串口2:", 3));
    m_worker->RequestStop();
    ASSERT_TRUE(WorkerEnds());

    EXPECT_TRUE(PostedMessages(m_window).empty());
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeAccepted);
    EXPECT_EQ(g_strSlotPort.Get(0), "");
}

// The worker works on its own copy: a job changed after it started does not reach it.
TEST_F(DownloadWorkerTest, UsesTheJobAsItWasWhenStarted) {
    ASSERT_NO_FATAL_FAILURE(StartRefusingCard([](cardsim::CardConfig& config) {
        config.initialMode = cardsim::CardMode::Unplugged;
        config.replies.Set(1, Reply::Code(card::DL_REPLY_ACK));
        config.replies.Set(2, Reply::Code(card::DL_REPLY_ERROR3));
    }));
    imagetool::ImageRecipe other;
    other.segments = {Segment(1, Pattern(0x40000, 2))};  // two datagrams: would reach 0x03
    const std::string otherImage = WriteImage(other, "other");
    RecordingWindow otherWindow;

    g_bDownloading.store(true);  // the card has been sent to download mode: the search is told
    StartWorker();
    ASSERT_TRUE(m_window.WaitUntil(
        [](const std::vector<WindowEvent>& events) { return LabelTexts(events).size() == 1; }));
    m_job.hNotifyWnd = &otherWindow;
    m_job.strImagePath = otherImage;
    m_card->Plug(cardsim::CardMode::Download);
    ASSERT_TRUE(WorkerEnds());

    EXPECT_TRUE(otherWindow.Events().empty());
    EXPECT_EQ(PostedMessages(m_window), (std::vector<Posted>{Connected(), Progress(100)}));
    EXPECT_EQ(m_card->GetTranscript().dataFrames, 1);
    EXPECT_EQ(g_nUpgradeState.load(), kUpgradeFailed);  // the refused final datagram
}

}  // namespace
