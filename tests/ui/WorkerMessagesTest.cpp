// The five worker messages as the window handles them, the waits for the slot's worker thread
// included.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MainWindowFixture.h"
#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "link/Slots.h"
#include "platform/Platform.h"
#include "support/Latch.h"

namespace {

using Kind = WindowEvent::Kind;

class WorkerMessagesTest : public MainWindowTest {
  protected:
    // As a worker posts it: to the job's window, without waiting.
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
        window.PostWorkerMessage(message, wParam, lParam);
    }
};

struct ProgressCase {
    intptr_t percent;
    intptr_t slot;
    const char* visibleText;  // bar 1039
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.percent << "% slot " << c.slot;
}

class ProgressTest : public WorkerMessagesTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, MovesTheHiddenBarAndTheSlotsBar) {
    const ProgressCase& c = GetParam();
    Post(WM_DL_PROGRESS, c.percent, c.slot);
    Flush();

    EXPECT_EQ(dialog.BarAll().GetPos(), c.percent);
    for (int slot = 0; slot < kBarSlotCount; ++slot) {
        EXPECT_EQ(dialog.BarSlot(slot).GetPos(), slot == c.slot ? c.percent : 0) << slot;
    }
    EXPECT_EQ(dialog.BarSlot(0).DisplayText(), c.visibleText);
}

INSTANTIATE_TEST_SUITE_P(Messages, ProgressTest,
                         testing::Values(ProgressCase{50, 0, "50%"}, ProgressCase{29, 0, "28%"},
                                         ProgressCase{50, 3, "0%"}, ProgressCase{50, 8, "0%"},
                                         ProgressCase{50, -1, "0%"}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(WorkerMessagesTest, ConnectedOnlyWritesTheHiddenStatusLine) {
    Post(WM_DL_CONNECTED, 0, 0);
    Flush();
    EXPECT_EQ(window.StatusTexts(), std::vector<std::string>{"连接成功。"});
    EXPECT_FALSE(window.IsShown(IDC_STATUS_LINE));
    EXPECT_TRUE(window.EventsOf(Kind::CaptionedBox).empty());
}

// What the main label says after each failure: the upgrade failed, and what to do next.
constexpr char kOpenFailed[] = "升级失败，无法打开下载端口\r\n请重新插拔数据卡后重新运行本工具";
constexpr char kLinkFailed[] = "升级失败，数据卡无应答\r\n请重新插拔数据卡后重新运行本工具";
constexpr char kCardRefused[] = "升级失败，数据卡报告下载错误\r\n请重新插拔数据卡后重新运行本工具";

struct FailureCase {
    const char* name;
    uint32_t message;
    intptr_t wParam, lParam;
    int slot;  // whose worker the handler waits for
    const char* status;
    const char* text;
    const char* caption;  // null: the application name
    MessageIcon icon;
    const char* label;  // the main label's text, from the box on
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureMessageTest : public WorkerMessagesTest,
                           public testing::WithParamInterface<FailureCase> {};

// The box must come only once the slot's worker has ended. The worker waits on a latch; the
// latch opens when a box shows up (a handler that does not wait) or, failing that, after a
// short bound (a handler that waits blocks the window's thread, so no box can show up).
TEST_P(FailureMessageTest, ShowsItsBoxOnlyAfterTheSlotsWorkerHasEnded) {
    const FailureCase& c = GetParam();
    Latch release(1);
    WorkerThreadHandle worker = WorkerThread::Start([&] {
        release.Wait();
        return 0u;
    });
    g_hSlotThread.Set(c.slot, worker);

    std::mutex mutex;
    std::condition_variable boxShown;
    bool shown = false, workerEndedAtBox = false;
    std::string labelAtBox;
    window.SetOnEvent([&](const WindowEvent& event) {
        if (event.kind != Kind::CaptionedBox) return;
        std::lock_guard<std::mutex> lock(mutex);
        shown = true;
        workerEndedAtBox = worker->Finished();
        labelAtBox = window.GetItemText(IDC_MAIN_LABEL);
        boxShown.notify_all();
    });
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(mutex);
        boxShown.wait_for(lock, std::chrono::milliseconds(300), [&] { return shown; });
        lock.unlock();
        release.CountDown();
    });

    Post(c.message, c.wParam, c.lParam);
    Flush();
    releaser.join();
    worker->Join();
    window.SetOnEvent(nullptr);

    const std::vector<WindowEvent> boxes = window.EventsOf(Kind::CaptionedBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(workerEndedAtBox) << "the box came before the worker had ended";
    EXPECT_EQ(boxes[0].caption, c.caption ? c.caption : platform::ApplicationName());
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].icon, c.icon);
    EXPECT_EQ(window.StatusTexts(), std::vector<std::string>{c.status});
    EXPECT_EQ(labelAtBox, c.label);
    EXPECT_EQ(window.GetItemText(IDC_MAIN_LABEL), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureMessageTest,
    testing::Values(
        FailureCase{"OpenFailed", WM_DL_OPEN_FAILED, 0, 0, 0, "打开串口失败。",
                    "failed: open com - ", nullptr, MessageIcon::None, kOpenFailed},
        FailureCase{"LinkError", WM_DL_LINK_ERROR, 0, 0, 0, "串口读自行超时或有误。",
                    "串口读自行超时或有误", "ERROR", MessageIcon::Stop, kLinkFailed},
        FailureCase{"LinkErrorSlot5", WM_DL_LINK_ERROR, 5, 0, 5, "串口读自行超时或有误。",
                    "串口读自行超时或有误", "ERROR", MessageIcon::Stop, kLinkFailed},
        FailureCase{"DeviceError", WM_DL_DEVICE_ERROR, 0x1A, 0, 0, "error：1a",
                    "下载有错误，请重新运行下载程序。", "ERROR", MessageIcon::Stop, kCardRefused},
        FailureCase{"DeviceErrorSlot7", WM_DL_DEVICE_ERROR, 0x81, 7, 7, "error：81",
                    "下载有错误，请重新运行下载程序。", "ERROR", MessageIcon::Stop, kCardRefused}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A gate that workers wait at until it opens, or at most a bound.
class Gate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void Wait(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait_for(lock, bound, [this] { return m_open; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Each box must come while the workers of the other slots still run: a handler that waited for
// one of them would show its box only once that worker had given up at the gate.
TEST_F(WorkerMessagesTest, NoWaitForAnEmptySlotOrOneOutsideTheTable) {
    const struct {
        uint32_t message;
        intptr_t wParam, lParam;
    } cases[] = {
        {WM_DL_OPEN_FAILED, 2, 0},    // empty entry
        {WM_DL_LINK_ERROR, 8, 0},     // no slot 8
        {WM_DL_LINK_ERROR, -1, 0},    // nor -1
        {WM_DL_DEVICE_ERROR, 0, 99},  // the slot is lParam here, not wParam
    };
    Gate gate;
    std::vector<WorkerThreadHandle> workers;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot == 2) continue;
        workers.push_back(WorkerThread::Start([&] {
            gate.Wait(std::chrono::seconds(2));
            return 0u;
        }));
        g_hSlotThread.Set(slot, workers.back());
    }
    int boxesWhileWorkersRan = 0;
    window.SetOnEvent([&](const WindowEvent& event) {
        if (event.kind != Kind::CaptionedBox) return;
        bool running = true;
        for (const WorkerThreadHandle& worker : workers) running = running && !worker->Finished();
        boxesWhileWorkersRan += running;
    });
    for (const auto& c : cases) Post(c.message, c.wParam, c.lParam);
    Flush();
    window.SetOnEvent(nullptr);
    gate.Open();
    for (const WorkerThreadHandle& worker : workers) worker->Join();

    EXPECT_EQ(window.EventsOf(Kind::CaptionedBox).size(), std::size(cases));
    EXPECT_EQ(boxesWhileWorkersRan, int(std::size(cases)));
}

TEST_F(WorkerMessagesTest, OpenFailedEnablesTheBurnFileButtonAgainAfterItsBox) {
    OnWindow([](CDownLoad_VarroDlg& d) { d.View()->EnableItem(IDC_BURN_FILE, false); });
    Post(WM_DL_OPEN_FAILED, 0, 0);
    Flush();
    EXPECT_TRUE(window.IsEnabled(IDC_BURN_FILE));
    EXPECT_FALSE(window.IsShown(IDC_BURN_FILE));
    std::vector<Kind> order;
    for (const WindowEvent& event : window.Events()) {
        if (event.kind == Kind::CaptionedBox || event.kind == Kind::Enable) {
            order.push_back(event.kind);
        }
    }
    EXPECT_EQ(order, (std::vector<Kind>{Kind::Enable, Kind::CaptionedBox, Kind::Enable}));
}

}  // namespace
