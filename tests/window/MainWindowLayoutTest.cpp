// The Qt main window as its initialisation leaves it: title, size, the six visible controls
// in pixels, the hidden ones, the lists, when the initialisation runs, the minimised picture,
// and the keys that end it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/MainWindow.h"
#include "common/SharedState.h"
#include "link/Slots.h"
#include "platform/Platform.h"
#include "qt/AppIcon.h"
#include "qt/QtProgressBar.h"

namespace {

// Checks the main window at two stages. Most tests take a window from OpenMainWindow and read its
// controls, fonts and icon directly, with no modal run. The others enter a modal run, which blocks
// until the window ends, so whatever acts on the window has to be queued on a zero-delay timer
// beforehand and fires inside the run's event loop. The fixture resets the shared window state
// around each test, because the dialog and the window also work through globals such as
// g_bDownloading and the main window handle.
class MainWindowLayoutTest : public ::testing::Test {
  protected:
    // The application has to exist first: Qt cannot create a widget without one.
    void SetUp() override {
        EnsureApplication();
        ResetWindowTestState();
    }
    // Runs even when an ASSERT has left the test body early. The last test here leaves
    // g_bDownloading set and relies on this reset rather than clearing it itself.
    void TearDown() override { ResetWindowTestState(); }
};

// Null when the id has no widget or the widget is of another class. The callers dereference the
// result at once, so use it only where the id is known to be a bar.
QtProgressBar* VisibleBar(const QtMainWindow& window) {
    return qobject_cast<QtProgressBar*>(window.GetDlgItem(IDC_PROGRESS_SLOT0));
}

TEST_F(MainWindowLayoutTest, VisibleControlsStandAtTheirPlacesWithTheirTexts) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    // A child widget reports isVisible() only once its window is shown, so without this call every
    // row of the table would fail.
    window.show();
    // Some places are given in dialog units, which depend on the font. Converting them with the
    // window's own units keeps the expected pixels right for whichever font was found.
    const DialogUnits& du = window.Units();
    const struct {
        int id;
        QRect rect;
        const char* text;
        const char* accessibleName;
    } visible[] = {
        {kIdcStatic, du.ToPixels(22, 13, 258, 130), "下载", "下载"},
        {IDC_MAIN_LABEL, QRect(80, 150, 300, 30), "请选择烧录文件...", "升级状态"},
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
        // The cast gives null for the progress bar, which skips these two checks. Its description
        // follows the percentage instead and is checked after the loop.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(control.text));
            EXPECT_EQ(label->accessibleDescription(), QString::fromUtf8(control.text));
        }
    }
    // The control is 400 pixels wide and its border takes one pixel on each side, which leaves 398
    // for the fill.
    EXPECT_EQ(VisibleBar(window)->ClientRect().width(), 398);
    EXPECT_EQ(VisibleBar(window)->DisplayText(), QStringLiteral("0%"));
    EXPECT_EQ(VisibleBar(window)->accessibleDescription(), QStringLiteral("0%"));
}

TEST_F(MainWindowLayoutTest, TitleSizeAndIcon) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.show();
    // The frame is added by the window system, so frameGeometry() is dependable only after the
    // window has really appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("KR9300E升级工具--Tessil(原Korvan)"));
    // This is the outer size, with title bar and borders; the client area is smaller.
    EXPECT_EQ(window.frameGeometry().size(), QSize(550, 300));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());  // a fixed frame
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // An icon without any image hands out a null pixmap, so both sizes are asked for.
    EXPECT_FALSE(window.windowIcon().pixmap(kIconSize).isNull());
    EXPECT_FALSE(window.windowIcon().pixmap(kSmallIconSize).isNull());
}

TEST_F(MainWindowLayoutTest, TheDialogFontFallsBackToACjkFont) {
    CDownLoad_VarroDlg dialog;
    QtMainWindow window(dialog);
    // QFontInfo names the font that was really matched, while window.font() would only repeat the
    // family that was asked for. That is how a fallback shows up here.
    const QString family = QFontInfo(window.font()).family();
    EXPECT_TRUE(family == QString::fromUtf8("宋体") || family == "SimSun" ||
                family == kFallbackDialogFont)
        << family.toStdString();
    EXPECT_EQ(window.font().pointSize(), 10);
    EXPECT_GT(window.Units().BaseX(), 0);
    EXPECT_GT(window.Units().BaseY(), 0);
}

TEST_F(MainWindowLayoutTest, HiddenControlsAreThereWithTheirIds) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    // Needed for the checks below to mean anything: in a window that is not shown, every control
    // would count as invisible.
    window.show();
    const int visibleIds[] = {kIdcStatic,     IDC_MAIN_LABEL, IDC_PROGRESS_SLOT0,
                              IDC_PATH_LABEL, IDC_HW_VERSION, IDC_TOOL_VERSION};
    std::vector<int> hidden = {kIdCancel, 1037};
    // The range has 49 ids; seven are skipped, and of the other 42 those listed in visibleIds are
    // left out.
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
        // Looking up by name and looking up by id must lead to the same widget. The supervisor
        // test below finds the main label by its name, ctl1038.
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)), widget);
    }
    EXPECT_EQ(window.GetDlgItem(IDC_BURN_FILE)->geometry(), QRect(300, 60, 80, 25));
    EXPECT_EQ(ControlText(window, IDC_BURN_FILE), "烧录文件");
    EXPECT_EQ(ControlText(window, 1021), "Start 1");
    EXPECT_EQ(ControlText(window, 1022), "S2");
    EXPECT_EQ(ControlText(window, 1036), "Cancel 8");
    // Each bar of the logic paints its own control.
    const auto barOf = [&](int id) {
        return qobject_cast<QtProgressBar*>(window.GetDlgItem(id))->Bar();
    };
    // Compares addresses: the control must paint the dialog's own bar object, not another one with
    // equal values.
    EXPECT_EQ(barOf(IDC_PROGRESS_ALL), &main.dialog.BarAll());
    // The slot bars have consecutive ids, so slot 2 is IDC_PROGRESS_SLOT0 + 2.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(barOf(IDC_PROGRESS_SLOT0 + slot), &main.dialog.BarSlot(slot));
    }
}

TEST_F(MainWindowLayoutTest, DropDownListsHoldTheirItemsAndSelections) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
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
        // Collects the whole list, so a missing, extra or reordered item fails the comparison, not
        // just a wrong text.
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items, list.items);
        EXPECT_EQ(combo->currentIndex(), list.selected);
    }
}

// Nothing starts with the window: the initialisation, and the supervisor at its end, come
// with the modal run, once the front end has prepared the window.
TEST_F(MainWindowLayoutTest, TheSupervisorStartsWhenTheModalRunStarts) {
    int starts = 0;
    bool preparedFirst = false;
    QString mainLabelAtStart;
    QtFrontEnd frontEnd;
    frontEnd.SetPrepare([&](QtMainWindow& window) {
        // Runs before the supervisor starts, hence starts is still 0, but the window must already
        // be registered as the main window.
        preparedFirst = starts == 0 && GetMainWindow() == window.Handle();
        // Only queued here; it fires once the modal run processes events and then ends that run.
        // Without it DoModal would not return.
        QTimer::singleShot(0, &window, [&window] { window.reject(); });
    });
    CDownLoad_VarroDlg dialog([&] {
        ++starts;
        // This callback is given no window, so it searches the top-level ones. If the label is not
        // found the text stays empty and the comparison below fails.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* label = top->findChild<QLabel*>("ctl1038")) mainLabelAtStart = label->text();
        }
    });
    EXPECT_EQ(dialog.DoModal(frontEnd), kIdCancel);
    EXPECT_TRUE(preparedFirst);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(mainLabelAtStart, QString::fromUtf8("请选择烧录文件..."));  // laid out first
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MainWindowLayoutTest, MinimisedItPaintsTheIconCentred) {
    OpenMainWindow main;
    QtMainWindow& window = main.window;
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage icon =
        LoadAppIcon().pixmap(kIconSize, kIconSize).toImage().convertToFormat(QImage::Format_ARGB32);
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

// One way to end the window and the result the modal run must then return. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
struct CloseCase {
    const char* name;
    std::function<void(QtMainWindow&)> close;
    int result;
};

// GoogleTest finds this by its signature and prints the name; otherwise it would dump the raw
// bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowCloseTest : public MainWindowLayoutTest,
                            public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseTest, EndsTheModalRun) {
    CDownLoad_VarroDlg dialog;
    QtMainWindow window(dialog);
    // Has to be queued before RunModal, which returns only after the window has ended.
    QTimer::singleShot(0, &window, [&] { GetParam().close(window); });
    const int result = window.RunModal();
    EXPECT_EQ(result, GetParam().result);
    EXPECT_FALSE(window.isVisible());
}

// Qt has separate key codes for the main Return key and the keypad's Enter, so each needs its own
// case.
INSTANTIATE_TEST_SUITE_P(
    Closers, MainWindowCloseTest,
    ::testing::Values(
        CloseCase{"Enter", [](QtMainWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }, kIdOk},
        CloseCase{"KeypadEnter", [](QtMainWindow& w) { QTest::keyClick(&w, Qt::Key_Enter); },
                  kIdOk},
        CloseCase{"Escape", [](QtMainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); },
                  kIdCancel},
        CloseCase{"CloseBox", [](QtMainWindow& w) { w.close(); }, kIdCancel}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// While the card is being written the keys do nothing and the close box asks first: the
// window stays after No and closes after Yes.
TEST_F(MainWindowLayoutTest, WhileTheCardIsWrittenKeysDoNothingAndTheCloseBoxAsks) {
    g_bDownloading.store(true);
    CDownLoad_VarroDlg dialog;
    QtMainWindow window(dialog);
    std::vector<bool> answers = {false, true};  // No, then Yes
    std::vector<SeenBox> questions;
    bool noIsTheDefault = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Recorded before the answer is chosen, since the count selects it: the first box makes
        // the size 1 and takes answers[0], No; the second takes answers[1], Yes. There are answers
        // for two boxes only.
        questions.push_back({box->windowTitle(), box->text(), box->icon(), true});
        // Accumulates over both boxes, so one box with another default is enough to fail.
        noIsTheDefault = noIsTheDefault && box->defaultButton() == box->button(QMessageBox::No);
        const bool yes = answers[questions.size() - 1];
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    bool openAfterKeys = false, openAfterNo = false;
    QTimer::singleShot(0, &window, [&] {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(&window, key);
        }
        // Both parts matter: the keys must neither close the window nor bring up a question.
        openAfterKeys = window.isVisible() && questions.empty();
        // Does not return until the question has been answered, so the next line already sees the
        // effect of No.
        window.close();
        openAfterNo = window.isVisible();
        window.close();
    });
    EXPECT_EQ(window.RunModal(), kIdCancel);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_TRUE(openAfterNo);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].caption, QString::fromStdString(platform::ApplicationName()));
    EXPECT_EQ(questions[0].icon, QMessageBox::Question);
    EXPECT_EQ(questions[0].text,
              QString::fromUtf8("数据卡正在升级，现在关闭本工具可能导致数据卡无法再使用。\n"
                                "确定要关闭吗？"));
    EXPECT_TRUE(noIsTheDefault);
}

}  // namespace
