// The worker messages as the Qt window shows them: the bar's pixels after WM_DL_PROGRESS, and
// the failure messages' boxes as Qt message boxes over the window. What the handlers do and
// when (the waits for the slot's worker) is tested on the logic (tests/ui).

#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "platform/Platform.h"
#include "qt/QtProgressBar.h"

namespace {

// Sends worker messages through the window's port and checks what the user would see. Post only
// queues a message, so a test has to run events before it looks: the progress cases pump the queue
// and then count coloured pixels, while the failure cases wait until an answerer has recorded a
// box or a button has changed. That answerer also closes the boxes, whose modal loops would
// otherwise keep the wait from ending.
class WorkerMessagesTest : public MainWindowTest {
  protected:
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
        window->Handle()->PostWorkerMessage(message, wParam, lParam);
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

TEST_P(ProgressTest, PaintsTheVisibleBar) {
    const ProgressCase& c = GetParam();
    // The slot 0 bar is examined whichever slot the message names, so the slot 3 case checks that
    // it stays untouched.
    auto* visible = qobject_cast<QtProgressBar*>(window->GetDlgItem(IDC_PROGRESS_SLOT0));
    ASSERT_NE(visible, nullptr);
    // A pure blue that the pixel count below can match exactly.
    visible->Bar()->SetFillColor({0, 0, 255});
    Post(WM_DL_PROGRESS, c.percent, c.slot);
    PumpEvents();

    EXPECT_EQ(visible->DisplayText().toStdString(), c.visibleText);
    const QImage image = visible->grab().toImage();
    int filled = 0;
    // Counts along one pixel row; each comparison adds 0 or 1, so the sum is the filled width.
    for (int x = 0; x < image.width(); ++x) filled += image.pixelColor(x, 1) == QColor(0, 0, 255);
    EXPECT_EQ(filled, c.filledPixels);
}

// Widths round down: 29% of 398 is 115.42, so 115 pixels. The text agrees with the pixels, not the
// message: 115 of 398 is 28.9%, shown as "28%". 50% gives exactly 199 and reads back as "50%".
INSTANTIATE_TEST_SUITE_P(Messages, ProgressTest,
                         ::testing::Values(ProgressCase{50, 0, "50%", 199},
                                           ProgressCase{29, 0, "28%", 115},
                                           ProgressCase{50, 3, "0%", 0}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             // Named by index because 50 percent occurs twice and test names must
                             // be unique.
                             return "Case" + std::to_string(info.index);
                         });

struct BoxCase {
    const char* name;
    uint32_t message;
    const char* text;
    const char* caption;  // null: the application name
    QMessageBox::Icon icon;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureBoxTest : public WorkerMessagesTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(FailureBoxTest, IsAQtMessageBoxOverTheWindow) {
    const BoxCase& c = GetParam();
    std::vector<SeenBox> boxes;
    // Declared after `boxes`, so it is destroyed first and its timer stops before the vector it
    // writes to goes away.
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    Post(c.message, 0, 0);  // slot 0 holds no worker: no wait
    // The record is stored before OK is pressed, so this can hold as soon as the box has been
    // seen; a time-out ends the test before boxes[0] is read.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));

    ASSERT_EQ(boxes.size(), 1u);
    const QString caption = c.caption ? QString::fromUtf8(c.caption)
                                      : QString::fromStdString(platform::ApplicationName());
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(boxes[0].icon, c.icon);
    EXPECT_TRUE(boxes[0].ownedByMainWindow);
}

// OpenFailed is the odd one out: no icon, and a null caption that stands for the application name.
// The other two are critical boxes captioned "ERROR".
INSTANTIATE_TEST_SUITE_P(
    Messages, FailureBoxTest,
    ::testing::Values(BoxCase{"OpenFailed", WM_DL_OPEN_FAILED, "failed: open com - ", nullptr,
                              QMessageBox::NoIcon},
                      BoxCase{"LinkError", WM_DL_LINK_ERROR, "串口读自行超时或有误", "ERROR",
                              QMessageBox::Critical},
                      BoxCase{"DeviceError", WM_DL_DEVICE_ERROR, "下载有错误，请重新运行下载程序。",
                              "ERROR", QMessageBox::Critical}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST_F(WorkerMessagesTest, OpenFailedEnablesTheHiddenBurnFileButton) {
    QWidget* button = window->GetDlgItem(IDC_BURN_FILE);
    // Disabled by hand first, so that finding it enabled later can only come from the message.
    button->setEnabled(false);
    std::vector<SeenBox> boxes;
    // This message opens a box too, and something has to close it.
    auto answerer = ModalAnswerer::AcceptingBoxes(boxes);
    Post(WM_DL_OPEN_FAILED, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return button->isEnabled(); }));
    // The main window itself is shown, so a false here means that the button is hidden in its own
    // right.
    EXPECT_FALSE(button->isVisible());
}

}  // namespace
