// The Qt progress control of a CTextProgressCtrl: its pixels and texts on rendered images, and
// the repaints that the bar's decisions and the control's own events lead to. The bar's numbers
// and decisions themselves are tested on the logic (tests/ui).

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <string>

#include "WindowTestSupport.h"
#include "qt/QtProgressBar.h"
#include "ui/TextProgressCtrl.h"

namespace {

// Colours that anti-aliased text cannot be mistaken for: ink over the fill has red in it, ink
// over the empty part green; the fill is pure blue, the empty part pure black.
const QColor kFill(0, 0, 255), kEmpty(0, 0, 0), kTextOnFill(255, 0, 0), kTextOnEmpty(0, 255, 0);

// A control and the bar that has taken it over.
struct TestBar {
    explicit TestBar(bool border = false) : control(nullptr, border) { bar.Attach(&control); }

    void UseTestColours() {
        bar.SetFillColor(FromQColor(kFill));
        bar.SetEmptyColor(FromQColor(kEmpty));
        bar.SetTextOnFillColor(FromQColor(kTextOnFill));
        bar.SetTextOnEmptyColor(FromQColor(kTextOnEmpty));
    }
    QImage Render() { return control.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QtProgressBar control;
    CTextProgressCtrl bar;
};

// How the pixels of a rendered bar fall into the four kinds, per column range.
struct Ink {
    int onFill = 0;   // pixels with red: text drawn in the text-on-fill colour
    int onEmpty = 0;  // pixels with green: text drawn in the text-on-empty colour
};

Ink InkIn(const QImage& image, int fromX, int toX) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 0) ++ink.onFill;
            if (c.green() > 0) ++ink.onEmpty;
        }
    }
    return ink;
}

// Filled pixels in the top row, where the centred text does not reach.
int FilledWidth(const QImage& image) {
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, 0) == kFill) ++filled;
    }
    return filled;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

class QtProgressBarTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }

    // A bar on screen, with its first paints done.
    void ShowBar(TestBar& bar, int width, int height) {
        bar.control.resize(width, height);
        bar.control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar.control));
        PumpEvents();
    }
};

struct FillCase {
    int position;
    int filledPixels;
    const char* text;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class BarFillTest : public QtProgressBarTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BarFillTest, FillsWholePixelsAndSplitsTheTextAtTheEdge) {
    const FillCase& c = GetParam();
    TestBar test;
    test.control.resize(398, 30);
    test.UseTestColours();
    test.bar.SetPos(c.position);
    EXPECT_EQ(test.control.DisplayText().toStdString(), c.text);

    const QImage image = test.Render();
    EXPECT_EQ(FilledWidth(image), c.filledPixels);
    const Ink onFillPart = InkIn(image, 0, c.filledPixels);
    const Ink onEmptyPart = InkIn(image, c.filledPixels, image.width());
    EXPECT_EQ(onFillPart.onEmpty, 0) << "text-on-empty colour inside the fill";
    EXPECT_EQ(onEmptyPart.onFill, 0) << "text-on-fill colour outside the fill";
    EXPECT_GT(onFillPart.onFill + onEmptyPart.onEmpty, 0) << "no text drawn";
}

INSTANTIATE_TEST_SUITE_P(On398Pixels, BarFillTest,
                         ::testing::Values(FillCase{0, 0, "0%"}, FillCase{33, 131, "33%"},
                                           FillCase{50, 199, "50%"}, FillCase{100, 398, "100%"},
                                           FillCase{29, 115, "28%"}, FillCase{57, 226, "56%"},
                                           FillCase{58, 230, "57%"}, FillCase{150, 398, "150%"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return "Position" + std::to_string(info.param.position);
                         });

TEST_F(QtProgressBarTest, AFullBarShowsItsTextOnlyInTheTextOnFillColour) {
    TestBar test;
    test.control.resize(398, 30);
    test.UseTestColours();
    test.bar.SetPos(100);
    const Ink ink = InkIn(test.Render(), 0, 398);
    EXPECT_GT(ink.onFill, 0);
    EXPECT_EQ(ink.onEmpty, 0);
}

TEST_F(QtProgressBarTest, ColoursComeFromThePaletteWhenTheBarTakesTheControl) {
    QtProgressBar control;
    const QPalette palette = control.palette();
    CTextProgressCtrl bar;
    bar.Attach(&control);
    EXPECT_EQ(ToQColor(bar.GetFillColor()), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ToQColor(bar.GetEmptyColor()), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(bar.GetTextOnEmptyColor(), bar.GetFillColor());
    EXPECT_EQ(bar.GetTextOnFillColor(), bar.GetEmptyColor());

    QPalette changed = palette;
    changed.setColor(QPalette::Highlight, Qt::magenta);
    control.setPalette(changed);
    EXPECT_EQ(ToQColor(bar.GetFillColor()), palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(QtProgressBarTest, ACaptionReplacesThePercentageAndIsSplitAtTheFillEdge) {
    TestBar test;
    test.control.resize(398, 30);
    test.UseTestColours();
    test.bar.SetPos(50);
    test.control.setWindowTitle(QStringLiteral("MMMMMMMMMMMM"));  // the window text
    EXPECT_EQ(test.control.DisplayText(), QStringLiteral("MMMMMMMMMMMM"));

    const QImage image = test.Render();
    const Ink left = InkIn(image, 0, 199);
    const Ink right = InkIn(image, 199, 398);
    EXPECT_GT(left.onFill, 0);
    EXPECT_EQ(left.onEmpty, 0);
    EXPECT_GT(right.onEmpty, 0);
    EXPECT_EQ(right.onFill, 0);

    test.control.setWindowTitle(QString());
    EXPECT_EQ(test.control.DisplayText(), QStringLiteral("50%"));
}

TEST_F(QtProgressBarTest, WithoutTextOnlyTheFillsAreDrawn) {
    TestBar test;
    test.control.resize(398, 30);
    test.UseTestColours();
    test.bar.SetPos(50);
    test.bar.SetTextVisible(false);
    const QImage image = test.Render();
    EXPECT_EQ(FilledWidth(image), 199);
    const Ink ink = InkIn(image, 0, 398);
    EXPECT_EQ(ink.onFill + ink.onEmpty, 0);
}

TEST_F(QtProgressBarTest, ABorderedBarFillsItsClientAreaInsideTheBorder) {
    TestBar test(true);
    test.control.resize(400, 30);
    test.UseTestColours();
    EXPECT_EQ(test.control.ClientRect(), QRect(1, 1, 398, 28));
    EXPECT_EQ(test.control.ClientWidth(), 398);
    test.bar.SetPos(33);
    const QImage image = test.Render();
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) filled += image.pixelColor(x, 1) == kFill;
    EXPECT_EQ(filled, 131);
    EXPECT_NE(image.pixelColor(0, 1), kFill);
    EXPECT_EQ(image.pixelColor(1, 1), kFill);
}

TEST_F(QtProgressBarTest, RepaintsOnlyWhenTheFilledWidthChanges) {
    TestBar test;
    ShowBar(test, 50, 20);
    PaintCounter paints(test.control);

    test.bar.SetPos(2);  // 1 pixel
    PumpEvents();
    const int afterTwo = paints.count;
    EXPECT_GE(afterTwo, 1);

    EXPECT_EQ(test.bar.SetPos(3), 2);  // still 1 pixel
    PumpEvents();
    EXPECT_EQ(paints.count, afterTwo);

    test.bar.SetPos(4);  // 2 pixels
    PumpEvents();
    EXPECT_EQ(paints.count, afterTwo + 1);
}

TEST_F(QtProgressBarTest, SetPosAfterAResizeRepaintsAtTheSamePosition) {
    TestBar test;
    ShowBar(test, 50, 20);
    test.bar.SetPos(50);  // 25 pixels
    PaintCounter paints(test.control);
    test.control.resize(51, 20);  // still 25 pixels at 50%
    PumpEvents();
    const int afterResize = paints.count;

    test.bar.SetPos(50);
    PumpEvents();
    EXPECT_EQ(paints.count, afterResize + 1);
}

TEST_F(QtProgressBarTest, TheSameWindowTextAgainRepaintsNothing) {
    TestBar test;
    ShowBar(test, 50, 20);
    PaintCounter paints(test.control);
    test.control.setWindowTitle(QStringLiteral("copy"));
    PumpEvents();
    const int afterFirst = paints.count;
    EXPECT_EQ(afterFirst, 1);
    test.control.setWindowTitle(QStringLiteral("copy"));
    PumpEvents();
    EXPECT_EQ(paints.count, afterFirst);
    test.control.setWindowTitle(QString());
    PumpEvents();
    EXPECT_EQ(paints.count, afterFirst + 1);
    EXPECT_EQ(test.control.DisplayText(), QStringLiteral("0%"));
}

// An empty or reversed range draws nothing at all: what was in the target before stays. The
// paint request is still taken, so that the platform does not ask again.
TEST_F(QtProgressBarTest, AnEmptyOrReversedRangeIsNotDrawn) {
    const QColor before(255, 0, 255);
    for (const auto& [low, high] : {std::pair{10, 10}, std::pair{20, 10}}) {
        SCOPED_TRACE(low);
        TestBar test;
        ShowBar(test, 50, 20);
        test.UseTestColours();
        test.bar.SetRange(low, high);
        test.bar.SetPos(INT32_MAX);

        QImage image(test.control.size(), QImage::Format_RGB32);
        image.fill(before);
        test.control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int untouched = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) untouched += image.pixelColor(x, y) == before;
        }
        EXPECT_EQ(untouched, image.width() * image.height());

        PaintCounter paints(test.control);
        test.control.update();
        PumpEvents();
        EXPECT_EQ(paints.count, 1);
        PumpEvents();
        EXPECT_EQ(paints.count, 1) << "the paint request came back";
    }
}

TEST_F(QtProgressBarTest, AccessibleDescriptionFollowsThePercentage) {
    TestBar test;
    test.control.resize(50, 20);
    test.bar.SetPos(42);
    EXPECT_EQ(test.control.accessibleDescription(), QStringLiteral("42%"));
    test.bar.SetPos(43);  // the same 21 pixels: no repaint, the text still follows
    EXPECT_EQ(test.control.accessibleDescription(), QStringLiteral("43%"));
    test.control.setWindowTitle(QStringLiteral("done"));
    EXPECT_EQ(test.control.accessibleDescription(), QStringLiteral("done"));
}

}  // namespace
