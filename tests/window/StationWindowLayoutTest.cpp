// The station window in Qt at the scale the run is given (QT_SCALE_FACTOR: ctest runs this at
// 1 to 2): the window fits the desktops it is made for, every text the station puts on a label
// fits that label whole in the window's font, and every button's text fits its button.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>

#include "WindowTestSupport.h"
#include "common/FailureLabels.h"
#include "qt/QtStationWindow.h"
#include "support/TestStation.h"
#include "ui/StationDlg.h"

namespace {

// A 1280 x 720 desktop (1920 x 1080 at 150 %, 2560 x 1440 at 200 %) less a taskbar, in the
// window's own pixels; a 1366 x 768 screen at 100 % has room to spare.
constexpr int kDesktopWidth = 1280, kDesktopHeight = 680;
constexpr int kLastSlot = 7;  // the row nearest the window's bottom edge

struct LabelText {
    int id;
    std::string text;
};

void PrintTo(const LabelText& c, std::ostream* os) {
    *os << c.id << ": " << c.text;
}

int Cell(StationField field) {
    return StationSlotControlId(kLastSlot, field);
}

// The step as the one-card window's main label says it; the result as one line.
std::string OneLine(std::string text) {
    const size_t at = text.find("\r\n");
    if (at != std::string::npos) text.replace(at, 2, " ");
    return text;
}

std::vector<LabelText> StationTexts() {
    std::vector<LabelText> texts = {
        {Cell(StationField::Name), "卡槽 8"},
        {Cell(StationField::Location), "1-10.4.3.2"},
        {Cell(StationField::Version), "2.10.00"},
        {Cell(StationField::Step), "等待数据卡..."},
        {Cell(StationField::Step), "正在查找下载端口（请确保已插入数据卡）..."},
        {Cell(StationField::Step), "正在设置下载标记位及重启数据卡..."},
        {Cell(StationField::Step), "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作"},
        {Cell(StationField::Result), "固件升级完成. 请重新插拔数据卡!"},
        {Cell(StationField::Result), "下载有错误，请重新运行下载程序"},
        {Cell(StationField::Result), "数据卡的升级进程没有说明结果就结束了 (退出码 137)"},
        {IDC_STATION_VERSIONS, "镜像版本：2.00.00，2.10.00"},
        {IDC_STATION_TOTALS, "完成：9999  失败：9999  进行中：8"},
        {IDC_STATION_STATUS, "正在接收新卡，8 张数据卡等待卡槽"},
        {IDC_STATION_STATUS, "已停止接收新卡，等待 8 张数据卡升级结束..."},
        {IDC_STATION_STATUS, "等待 8 张数据卡升级结束后关闭..."},
    };
    for (const char* failure : {kLabelImageRejected, kLabelNoImage, kLabelDateDeclined,
                                kLabelVersionUnreadable, kLabelVersionUnsupported, kLabelOpenFailed,
                                kLabelLinkFailed, kLabelCardRefused, kLabelImageUnreadable}) {
        texts.push_back({Cell(StationField::Step), failure});
        texts.push_back({Cell(StationField::Result), OneLine(failure)});
    }
    return texts;
}

class StationWindowLayoutTest : public testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        stationWindow = std::make_unique<QtStationWindow>(dialog);
        stationWindow->Open();
        stationWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stationWindow.get()));
    }

    support::TestStation station;
    CStationDlg dialog{station};
    std::unique_ptr<QtStationWindow> stationWindow;
};

TEST_F(StationWindowLayoutTest, TheWindowFitsTheDesktop) {
    EXPECT_LE(stationWindow->frameGeometry().width(), kDesktopWidth);
    EXPECT_LE(stationWindow->frameGeometry().height(), kDesktopHeight);
}

// The title in the window's font with room for a title bar's icon and three buttons (about
// 48 pixels each at this scale): a window manager shows it whole.
TEST_F(StationWindowLayoutTest, TheTitleFitsTheTitleBar) {
    EXPECT_EQ(stationWindow->windowTitle().toStdString(), kStationWindowTitle);
    const int title = stationWindow->fontMetrics().horizontalAdvance(stationWindow->windowTitle());
    EXPECT_LE(title + 4 * 48, stationWindow->width());
}

TEST_F(StationWindowLayoutTest, EveryButtonsTextFitsItsButton) {
    for (QWidget* control : stationWindow->Controls()) {
        auto* button = qobject_cast<QPushButton*>(control);
        if (button == nullptr) continue;
        SCOPED_TRACE(button->text().toStdString());
        // Room for the frame and a little air on either side.
        const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 8;
        EXPECT_LE(needed, button->width());
        EXPECT_LE(button->fontMetrics().height() + 4, button->height());
    }
}

class StationLabelFitTest : public StationWindowLayoutTest,
                            public testing::WithParamInterface<LabelText> {};

TEST_P(StationLabelFitTest, TextFitsItsLabelWhole) {
    const LabelText& c = GetParam();
    stationWindow->SetItemText(c.id, c.text);
    auto* label = qobject_cast<QLabel*>(stationWindow->GetDlgItem(c.id));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    EXPECT_TRUE(TextFitsLabel(*label, stationWindow->font()));
}

INSTANTIATE_TEST_SUITE_P(Texts, StationLabelFitTest, testing::ValuesIn(StationTexts()),
                         [](const testing::TestParamInfo<LabelText>& info) {
                             return std::to_string(info.param.id) + "_" +
                                    std::to_string(info.index);
                         });

}  // namespace
