// The main window as its initialisation leaves it: title, size, the six visible controls,
// the hidden ones, the lists, the process-wide state it resets, and how it ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "AppIcon.h"
#include "DialogControls.h"
#include "DownLoad_VarroDlg.h"
#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"

namespace {

class MainWindowLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
    }
    void TearDown() override { ResetWindowTestState(); }
};

TEST_F(MainWindowLayoutTest, VisibleControlsStandAtTheirPlacesWithTheirTexts) {
    CDownLoad_VarroDlg window;
    window.show();
    const DialogUnits& du = window.Units();
    const struct {
        int id;
        QRect rect;
        const char* text;
        const char* accessibleName;
    } visible[] = {
        {IDC_STATIC, du.ToPixels(22, 13, 258, 130), "下载", "下载"},
        {IDC_MAIN_LABEL, QRect(80, 150, 300, 25), "请选择烧录文件...", "升级状态"},
        {IDC_PROGRESS_SLOT0, QRect(68, 180, 400, 30), "", "下载进度"},
        {IDC_PATH_LABEL, QRect(50, 100, 400, 25), "", "升级文件"},
        {IDC_HW_VERSION, du.ToPixels(31, 33, 59, 20), "硬件版本号:", "硬件版本号"},
        {IDC_TOOL_VERSION, QRect(300, 240, 400, 25), "工具版本号：1.01.03_20090324", "工具版本号"},
    };
    for (const auto& control : visible) {
        SCOPED_TRACE(control.id);
        QWidget* widget = window.GetDlgItem(control.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->geometry(), control.rect);
        EXPECT_EQ(ControlText(window, control.id), control.text);
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(control.accessibleName));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(control.text));
            EXPECT_EQ(label->accessibleDescription(), QString::fromUtf8(control.text));
        }
    }
    EXPECT_EQ(window.BarSlot(0)->ClientRect().width(), 398);
    EXPECT_EQ(window.BarSlot(0)->DisplayText(), QStringLiteral("0%"));
    EXPECT_EQ(window.BarSlot(0)->accessibleDescription(), QStringLiteral("0%"));
}

TEST_F(MainWindowLayoutTest, TitleSizeAndIcon) {
    CDownLoad_VarroDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("KR9300E升级工具--Tessil(原Korvan)"));
    EXPECT_EQ(window.frameGeometry().size(), QSize(550, 300));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // a fixed frame
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowIcon().pixmap(kIconSize).isNull());
    EXPECT_FALSE(window.windowIcon().pixmap(kSmallIconSize).isNull());
}

TEST_F(MainWindowLayoutTest, TheDialogFontFallsBackToACjkFont) {
    CDownLoad_VarroDlg window;
    const QString family = QFontInfo(window.font()).family();
    EXPECT_TRUE(family == QString::fromUtf8("宋体") || family == "SimSun" ||
                family == kFallbackDialogFont)
        << family.toStdString();
    EXPECT_EQ(window.font().pointSize(), 10);
    EXPECT_GT(window.Units().BaseX(), 0);
    EXPECT_GT(window.Units().BaseY(), 0);
}

TEST_F(MainWindowLayoutTest, HiddenControlsAreThereWithTheirIds) {
    CDownLoad_VarroDlg window;
    window.show();
    const int visibleIds[] = {IDC_STATIC,     IDC_MAIN_LABEL, IDC_PROGRESS_SLOT0,
                              IDC_PATH_LABEL, IDC_HW_VERSION, IDC_TOOL_VERSION};
    std::vector<int> hidden = {IDCANCEL, 1037};
    for (int id = 1000; id <= 1048; ++id) {
        if (id >= 1002 && id <= 1008) continue;  // not in the template
        if (std::find(std::begin(visibleIds), std::end(visibleIds), id) == std::end(visibleIds)) {
            hidden.push_back(id);
        }
    }
    for (int id : hidden) {
        SCOPED_TRACE(id);
        QWidget* widget = window.GetDlgItem(id);
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisible());
        EXPECT_EQ(widget->objectName(), QStringLiteral("ctl%1").arg(id));
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)), widget);
    }
    EXPECT_EQ(window.GetDlgItem(IDC_BURN_FILE)->geometry(), QRect(300, 60, 80, 25));
    EXPECT_EQ(ControlText(window, IDC_BURN_FILE), "烧录文件");
    EXPECT_EQ(ControlText(window, 1021), "Start 1");
    EXPECT_EQ(ControlText(window, 1022), "S2");
    EXPECT_EQ(ControlText(window, 1036), "Cancel 8");
    EXPECT_EQ(window.BarAll(), window.GetDlgItem(IDC_PROGRESS_ALL));
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(window.BarSlot(slot), window.GetDlgItem(IDC_PROGRESS_SLOT0 + slot));
        EXPECT_EQ(window.BarSlot(slot)->GetPos(), 0);
    }
}

TEST_F(MainWindowLayoutTest, DropDownListsHoldTheirItemsAndSelections) {
    CDownLoad_VarroDlg window;
    const struct {
        int id;
        QStringList items;
        int selected;
    } lists[] = {
        {IDC_DOWNLOAD_MODE, {"UART", "USB"}, 1},
        {IDC_CHIP_VENDOR, {"SAMSUNG", "HYNIX"}, 0},
    };
    for (const auto& list : lists) {
        auto* combo = qobject_cast<QComboBox*>(window.GetDlgItem(list.id));
        ASSERT_NE(combo, nullptr);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items, list.items);
        EXPECT_EQ(combo->currentIndex(), list.selected);
    }
}

TEST_F(MainWindowLayoutTest, InitialisationResetsTheSharedStateAndStartsTheSupervisorLast) {
    std::strcpy(g_szVersion, "2.00.00");
    g_hSlotThread.Set(3, WorkerThread::Start([] { return 0u; }));
    int starts = 0;
    bool reachableAtStart = false;
    QString mainLabelAtStart;
    {
        CDownLoad_VarroDlg window([&] {
            ++starts;
            WindowPort* port = GetMainWindow();
            reachableAtStart = port != nullptr && port->IsAlive();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* label = top->findChild<QLabel*>("ctl1038")) {
                    mainLabelAtStart = label->text();
                }
            }
        });
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(reachableAtStart);
        EXPECT_EQ(mainLabelAtStart, QString::fromUtf8("请选择烧录文件..."));  // laid out first
        EXPECT_EQ(g_szVersion[0], '\0');
        for (int slot = 0; slot < kSlotCount; ++slot) {
            EXPECT_EQ(g_hSlotThread.Get(slot), nullptr);
            EXPECT_EQ(g_hSlotPort.Get(slot), nullptr);
        }
        EXPECT_EQ(GetMainWindow(), window.Port());
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MainWindowLayoutTest, MinimisedItPaintsTheIconCentred) {
    CDownLoad_VarroDlg window;
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage icon = window.OnQueryDragIcon()
                            .pixmap(kIconSize, kIconSize)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    const int x = (window.width() - kIconSize + 1) / 2;
    const int y = (window.height() - kIconSize + 1) / 2;
    // Where the icon is opaque the picture holds the icon's own pixels.
    int opaque = 0;
    for (int dy = 0; dy < kIconSize; ++dy) {
        for (int dx = 0; dx < kIconSize; ++dx) {
            if (qAlpha(icon.pixel(dx, dy)) != 255) continue;
            ++opaque;
            const QRgb shown = picture.pixel(x + dx, y + dy), drawn = icon.pixel(dx, dy);
            // Close to the icon's own colour: the backing store shades it by a few levels.
            const int difference = std::max({std::abs(qRed(shown) - qRed(drawn)),
                                             std::abs(qGreen(shown) - qGreen(drawn)),
                                             std::abs(qBlue(shown) - qBlue(drawn))});
            ASSERT_LE(difference, 8) << dx << "," << dy;
        }
    }
    EXPECT_GT(opaque, 100);
}

struct CloseCase {
    const char* name;
    std::function<void(CDownLoad_VarroDlg&)> close;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowCloseTest : public MainWindowLayoutTest,
                            public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseTest, EndsTheModalRun) {
    CDownLoad_VarroDlg window;
    QTimer::singleShot(0, &window, [&] { GetParam().close(window); });
    window.DoModal();
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Closers, MainWindowCloseTest,
    ::testing::Values(
        CloseCase{"Enter", [](CDownLoad_VarroDlg& w) { QTest::keyClick(&w, Qt::Key_Return); }},
        CloseCase{"KeypadEnter", [](CDownLoad_VarroDlg& w) { QTest::keyClick(&w, Qt::Key_Enter); }},
        CloseCase{"Escape", [](CDownLoad_VarroDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        CloseCase{"CloseBox", [](CDownLoad_VarroDlg& w) { w.close(); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
