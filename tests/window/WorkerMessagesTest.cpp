// The five worker messages as the window handles them, the waits for the slot's worker
// thread included.

#include <gtest/gtest.h>

#include <QPushButton>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "DownLoad_VarroDlg.h"
#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "link/Slots.h"
#include "platform/Platform.h"

namespace {

class WorkerMessagesTest : public MainWindowTest {
  protected:
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
        window->Port()->PostWorkerMessage(message, wParam, lParam);
    }
};

struct ProgressCase {
    intptr_t percent;
    intptr_t slot;
    const char* visibleText;  // bar 1039
    int filledPixels;         // of its 398
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.percent << "% slot " << c.slot;
}

class ProgressTest : public WorkerMessagesTest,
                     public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, MovesTheHiddenBarAndTheSlotsBar) {
    const ProgressCase& c = GetParam();
    CTextProgressCtrl* visible = window->BarSlot(0);
    visible->SetFillColor(QColor(0, 0, 255));
    Post(WM_DL_PROGRESS, c.percent, c.slot);
    PumpEvents();

    EXPECT_EQ(window->BarAll()->GetPos(), c.percent);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(window->BarSlot(slot)->GetPos(), slot == c.slot ? c.percent : 0) << slot;
    }
    EXPECT_EQ(visible->DisplayText().toStdString(), c.visibleText);
    const QImage image = visible->grab().toImage();
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) filled += image.pixelColor(x, 1) == QColor(0, 0, 255);
    EXPECT_EQ(filled, c.filledPixels);
}

INSTANTIATE_TEST_SUITE_P(Messages, ProgressTest,
                         ::testing::Values(ProgressCase{50, 0, "50%", 199},
                                           ProgressCase{29, 0, "28%", 115},
                                           ProgressCase{50, 3, "0%", 0},
                                           ProgressCase{50, 8, "0%", 0},
                                           ProgressCase{50, -1, "0%", 0}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             return "Slot" + std::to_string(info.index);
                         });

TEST_F(WorkerMessagesTest, ConnectedOnlyWritesTheHiddenStatusLine) {
    std::vector<SeenBox> boxes;
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    Post(WM_DL_CONNECTED, 0, 0);
    PumpEvents();
    EXPECT_EQ(ControlText(*window, IDC_STATUS_LINE), "连接成功。");
    EXPECT_FALSE(window->GetDlgItem(IDC_STATUS_LINE)->isVisible());
    EXPECT_TRUE(boxes.empty());
}

struct FailureCase {
    const char* name;
    uint32_t message;
    intptr_t wParam, lParam;
    int slot;  // whose worker the handler waits for
    const char* status;
    const char* text;
    const char* caption;  // null: the application name
    QMessageBox::Icon icon;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureMessageTest : public WorkerMessagesTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// The box must come only once the slot's worker has ended. The worker waits on a latch; the
// latch opens when a box shows up (a handler that does not wait) or, failing that, after a
// short bound (a handler that waits blocks the window's thread, so no box can show up).
TEST_P(FailureMessageTest, ShowsItsBoxOnlyAfterTheSlotsWorkerHasEnded) {
    const FailureCase& c = GetParam();
    std::latch release(1);
    WorkerThreadHandle worker = WorkerThread::Start([&] {
        release.wait();
        return 0u;
    });
    g_hSlotThread.Set(c.slot, worker);

    std::mutex mutex;
    std::condition_variable boxShown;
    bool shown = false, workerEndedAtBox = false;
    std::vector<SeenBox> boxes;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxes.push_back(
            {box->windowTitle(), box->text(), box->icon(), box->parentWidget() == window.get()});
        {
            std::lock_guard<std::mutex> lock(mutex);
            shown = true;
            workerEndedAtBox = worker->Finished();
        }
        boxShown.notify_all();
        box->button(QMessageBox::Ok)->click();
    });
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(mutex);
        boxShown.wait_for(lock, std::chrono::milliseconds(300), [&] { return shown; });
        lock.unlock();
        release.count_down();
    });

    Post(c.message, c.wParam, c.lParam);
    EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    releaser.join();
    worker->Join();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(workerEndedAtBox) << "the box came before the worker had ended";
    const QString caption = c.caption ? QString::fromUtf8(c.caption)
                                      : QString::fromStdString(platform::ApplicationName());
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(boxes[0].icon, c.icon);
    EXPECT_TRUE(boxes[0].ownedByMainWindow);
    EXPECT_EQ(ControlText(*window, IDC_STATUS_LINE), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureMessageTest,
    ::testing::Values(
        FailureCase{"OpenFailed", WM_DL_OPEN_FAILED, 0, 0, 0, "打开串口失败。",
                    "failed: open com - ", nullptr, QMessageBox::NoIcon},
        FailureCase{"LinkError", WM_DL_LINK_ERROR, 0, 0, 0, "串口读自行超时或有误。",
                    "串口读自行超时或有误", "ERROR", QMessageBox::Critical},
        FailureCase{"LinkErrorSlot5", WM_DL_LINK_ERROR, 5, 0, 5, "串口读自行超时或有误。",
                    "串口读自行超时或有误", "ERROR", QMessageBox::Critical},
        FailureCase{"DeviceError", WM_DL_DEVICE_ERROR, 0x1A, 0, 0, "error：1a",
                    "下载有错误，请重新运行下载程序。", "ERROR", QMessageBox::Critical},
        FailureCase{"DeviceErrorSlot7", WM_DL_DEVICE_ERROR, 0x81, 7, 7, "error：81",
                    "下载有错误，请重新运行下载程序。", "ERROR", QMessageBox::Critical}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(WorkerMessagesTest, NoWaitForAnEmptySlotOrOneOutsideTheTable) {
    const struct {
        uint32_t message;
        intptr_t wParam, lParam;
    } cases[] = {
        {WM_DL_OPEN_FAILED, 2, 0},    // empty entry
        {WM_DL_LINK_ERROR, 8, 0},     // no slot 8
        {WM_DL_LINK_ERROR, -1, 0},    // nor -1
        {WM_DL_DEVICE_ERROR, 2, 99},  // the slot is lParam here
    };
    std::vector<SeenBox> boxes;
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    for (const auto& c : cases) Post(c.message, c.wParam, c.lParam);
    EXPECT_TRUE(PumpUntil([&] { return boxes.size() == std::size(cases); }));
}

TEST_F(WorkerMessagesTest, OpenFailedEnablesTheBurnFileButtonAgain) {
    QWidget* button = window->GetDlgItem(IDC_BURN_FILE);
    button->setEnabled(false);
    std::vector<SeenBox> boxes;
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    Post(WM_DL_OPEN_FAILED, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(button->isVisible());
}

}  // namespace
