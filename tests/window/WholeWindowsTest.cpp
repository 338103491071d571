// The main window, the date question, the about box and the station window whole in Qt at the scale
// the run is given (QT_SCALE_FACTOR: ctest runs this at 1 to 2): each visible control inside its
// window's client area (a label: the text it shows), and no two controls overlapping that do not
// overlap as the window is designed: the templates' dialog units and the pixels the initialisation
// gives.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "qt/DialogControls.h"
#include "qt/PathLabel.h"
#include "qt/QtStationWindow.h"
#include "support/TestStation.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplates.h"
#include "ui/StationDlg.h"
#include "ui/VersionDlg.h"

namespace {

using Moved = std::vector<std::pair<int, QRect>>;

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// What a control shows of itself: a label the text it draws, anything else its rectangle.
QRect ShownPart(const QWidget* control) {
    const auto* label = qobject_cast<const QLabel*>(control);
    const QRect place = control->geometry();
    if (label == nullptr || !label->pixmap().isNull()) return place;
    if (label->text().isEmpty()) return QRect(place.topLeft(), QSize(0, 0));
    const auto* path = qobject_cast<const PathLabel*>(label);
    const QString text = path != nullptr ? path->ShownText() : label->text();
    const QRect inside = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect drawn = label->fontMetrics().boundingRect(
        QRect(inside.x(), inside.y(), inside.width(), label->wordWrap() ? 10000 : inside.height()),
        flags, text);
    return drawn.translated(place.topLeft());
}

void ExpectWhole(const QtDialogWindow& window, const ui::DialogTemplate& dialog,
                 const Moved& moved = {}) {
    const std::vector<QWidget*>& controls = window.Controls();
    ASSERT_EQ(controls.size(), dialog.controls.size());
    std::vector<std::pair<QWidget*, QRect>> shown;  // with its designed place
    for (size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i]->isVisible()) continue;
        const ui::UnitRect& r = dialog.controls[i].rect;
        QRect designed = window.Units().ToPixels(r.x, r.y, r.width, r.height);
        for (const auto& [id, rect] : moved) {
            if (id == dialog.controls[i].id && id != kIdcStatic) designed = rect;
        }
        shown.emplace_back(controls[i], designed);
    }
    EXPECT_FALSE(shown.empty());
    for (const auto& [control, designed] : shown) {
        if (ShownPart(control).isEmpty()) continue;  // a label without text shows nothing
        EXPECT_TRUE(window.rect().contains(ShownPart(control)))
            << control->objectName().toStdString() << " shows " << Describe(ShownPart(control))
            << " in a client area of " << Describe(window.rect());
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i].second.intersects(shown[j].second)) continue;
            EXPECT_FALSE(shown[i].first->geometry().intersects(shown[j].first->geometry()))
                << shown[i].first->objectName().toStdString() << " at "
                << Describe(shown[i].first->geometry()) << " and "
                << shown[j].first->objectName().toStdString() << " at "
                << Describe(shown[j].first->geometry());
        }
    }
}

class WholeWindowsTest : public MainWindowTest {};

TEST_F(WholeWindowsTest, TheMainWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->SetItemText(IDC_PATH_LABEL,
                        "/home/someone/Downloads/DownLoad_Varro-1.01.03-linux-x64/"
                        "DownLoad_Varro-1.01.03-linux-x64/datafile_s");
    ExpectWhole(*window, ui::MainDialogTemplate(),
                {{IDC_MAIN_LABEL, QRect(80, 150, 300, 30)},
                 {IDC_PROGRESS_SLOT0, QRect(68, 180, 400, 30)},
                 {IDC_BURN_FILE, QRect(300, 60, 80, 25)},
                 {IDC_PATH_LABEL, QRect(50, 100, 400, 25)},
                 {IDC_TOOL_VERSION, QRect(300, 240, 400, 25)}});
}

TEST_F(WholeWindowsTest, TheDateQuestion) {
    CVersionDlg question;
    question.m_strDate = "版本时间2005年6月19日";
    QtDialogWindow dialog(question);
    ModalAnswerer answerer([&](QWidget*) {
        ExpectWhole(dialog, ui::VersionDialogTemplate());
        dialog.reject();
    });
    dialog.RunModal();
    EXPECT_EQ(answerer.Answered(), 1);
}

TEST_F(WholeWindowsTest, TheAboutBox) {
    CAboutDlg about;
    QtDialogWindow dialog(about);
    ModalAnswerer answerer([&](QWidget*) {
        ExpectWhole(dialog, ui::AboutDialogTemplate());
        dialog.reject();
    });
    dialog.RunModal();
    EXPECT_EQ(answerer.Answered(), 1);
}

// Every slot's row with a card at work, the longest texts its cells take.
TEST_F(WholeWindowsTest, TheStationWindow) {
    support::TestStation station;
    CStationDlg logic(station);
    QtStationWindow dialog(logic);
    dialog.Open();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    station.model.SetDataFolder("/home/someone/Downloads/DownLoad_Varro-1.01.03-linux-x64");
    station.model.SetImageVersions({"2.00.00", "2.10.00"});
    station.model.SetLogPath(
        "/home/someone/Downloads/DownLoad_Varro-1.01.03-linux-x64/"
        "DownLoad_Varro_station.log");
    for (int slot = 0; slot < ui::StationModel::kMaxSlots; ++slot) {
        const std::string location = "1-10.4.3." + std::to_string(slot + 1);
        station.StartCard(location);
        station.model.VersionKnown(location, "2.10.00");
        station.model.StepShown(location, "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作");
        // Every other card has failed, with the longest of the one-card window's reasons.
        if (slot % 2 == 1) {
            station.EndCard(location, ui::CardOutcome::Failed,
                            "升级失败，数据卡报告下载错误 请重新插拔数据卡后重新运行本工具");
        }
    }
    ExpectWhole(dialog, ui::StationDialogTemplate());
}

}  // namespace
