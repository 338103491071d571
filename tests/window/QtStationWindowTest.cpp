// The station window in Qt with its real timer: the close box and Stop while cards are being
// written ask first, the station keeps ticking while the question is up, a No changes nothing,
// and after a Yes to the close the window closes by itself once the last card has ended.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "qt/QtStationWindow.h"
#include "support/TestStation.h"
#include "ui/StationDlg.h"

namespace {

using ui::CardOutcome;

// A question as the user saw it, and the answer given after the station ticked meanwhile.
struct SeenQuestion {
    std::string text;
    bool ownedByStationWindow = false;
    bool tickedWhileUp = false;
};

class QtStationWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        window = std::make_unique<QtStationWindow>(dialog);
        window->Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        qobject_cast<QPushButton*>(window->GetDlgItem(IDC_STATION_START))->click();
        ASSERT_TRUE(station.taking);
        station.StartCard("1-1");
    }

    // Answers the next questions in order, each once the station has ticked while it was up.
    std::unique_ptr<ModalAnswerer> Answering(std::vector<bool> answers) {
        return std::make_unique<ModalAnswerer>(
            [this, answers, next = size_t(0)](QWidget* modal) mutable {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                SeenQuestion seen;
                seen.text = box->text().toStdString();
                seen.ownedByStationWindow = box->parentWidget() == window.get();
                const int before = station.ticks;
                seen.tickedWhileUp = PumpUntil([&] { return station.ticks > before; });
                const bool yes = answers.at(next++);
                questions.push_back(seen);
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
    }

    void ExpectAskedWhileTicking(const std::string& text) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, text);
        EXPECT_TRUE(questions[0].ownedByStationWindow);
        EXPECT_TRUE(questions[0].tickedWhileUp);
    }

    support::TestStation station;
    CStationDlg dialog{station};
    std::unique_ptr<QtStationWindow> window;
    std::vector<SeenQuestion> questions;
};

TEST_F(QtStationWindowTest, TheCloseBoxAnsweredNoLeavesEverythingAsItWas) {
    const auto answerer = Answering({false});
    window->close();
    ExpectAskedWhileTicking(
        "有 1 张数据卡正在升级，本工具会等它们升级结束后再关闭。\n确定要关闭吗？");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(station.taking);
}

TEST_F(QtStationWindowTest, TheCloseBoxAnsweredYesClosesOnceTheLastCardHasEnded) {
    const auto answerer = Answering({true});
    window->close();
    ExpectAskedWhileTicking(
        "有 1 张数据卡正在升级，本工具会等它们升级结束后再关闭。\n确定要关闭吗？");
    EXPECT_FALSE(station.taking);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->GetDlgItem(IDC_STATION_START)->isEnabled());
    // The card goes on; its end, handed on at a tick, closes the window.
    station.ticksToCome.push_back([&] { station.EndCard("1-1", CardOutcome::Completed, ""); });
    EXPECT_TRUE(PumpUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(station.writing, 0);
    EXPECT_EQ(dialog.Result(), kIdCancel);
}

TEST_F(QtStationWindowTest, StopAsksWhileACardIsWrittenAndTheCardGoesOn) {
    const auto answerer = Answering({false, true});
    auto* stop = qobject_cast<QPushButton*>(window->GetDlgItem(IDC_STATION_STOP));
    stop->click();
    EXPECT_TRUE(station.taking);
    questions.clear();
    stop->click();
    ExpectAskedWhileTicking(
        "有 1 张数据卡正在升级。停止后不再接收新卡，正在升级的数据卡会升级到结束。\n"
        "确定要停止吗？");
    EXPECT_FALSE(station.taking);
    EXPECT_EQ(station.writing, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->GetDlgItem(IDC_STATION_START)->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
}

// The step and the result show in the colour of the slot's state.
TEST_F(QtStationWindowTest, AStepShowsInItsStatesColour) {
    const int slot = station.model.SlotOf("1-1");
    station.EndCard("1-1", CardOutcome::Failed, "坏卡");
    for (StationField field : {StationField::Step, StationField::Result}) {
        QWidget* label = window->GetDlgItem(StationSlotControlId(slot, field));
        const QColor shown = label->palette().color(QPalette::WindowText);
        const ui::Colour failed = ui::StateColour(ui::SlotState::Failed);
        EXPECT_EQ(shown, QColor(failed.red, failed.green, failed.blue));
    }
}

// The log-folder button opens the window's folder chooser; the log then shows in the header.
TEST_F(QtStationWindowTest, TheLogFolderButtonAsksTheFolderChooser) {
    int asked = 0;
    window->SetFolderChooser([&](QWidget* owner) -> std::optional<std::string> {
        ++asked;
        EXPECT_EQ(owner, window.get());
        return std::string("/srv/日志");
    });
    qobject_cast<QPushButton*>(window->GetDlgItem(IDC_STATION_LOG_FOLDER))->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(station.logFolders, std::vector<std::string>{"/srv/日志"});
    EXPECT_EQ(ControlText(*window, IDC_STATION_LOG_PATH),
              "日志文件：/srv/日志/DownLoad_Varro_station.log");
}

TEST_F(QtStationWindowTest, EscapeDoesNotCloseTheStation) {
    QTest::keyClick(window.get(), Qt::Key_Escape);
    PumpEvents();
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
