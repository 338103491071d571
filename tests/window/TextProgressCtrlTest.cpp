// The bar's pixels, texts and repaints, on rendered images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <cstring>
#include <string>

#include "TextProgressCtrl.h"
#include "WindowTestSupport.h"

namespace {

// Colours that anti-aliased text cannot be mistaken for: ink over the fill has red in it, ink
// over the empty part green; the fill is pure blue, the empty part pure black.
const QColor kFill(0, 0, 255), kEmpty(0, 0, 0), kTextOnFill(255, 0, 0), kTextOnEmpty(0, 255, 0);

// The pixel counters tell fill, empty part and text apart by pure colour channels, so a test that
// counts pixels must call this before rendering; with the palette's colours the counts would mean
// nothing.
void UseTestColours(CTextProgressCtrl& bar) {
    bar.SetFillColor(kFill);
    bar.SetEmptyColor(kEmpty);
    bar.SetTextOnFillColor(kTextOnFill);
    bar.SetTextOnEmptyColor(kTextOnEmpty);
}

// grab() paints the widget into a pixmap even when it is not on screen, so the pixel tests need no
// shown window. The fixed format drops alpha, which lets pixels be compared with opaque colours.
QImage Render(CTextProgressCtrl& bar) {
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How the pixels of a rendered bar fall into the four kinds, per column range.
struct Ink {
    int onFill = 0;   // pixels with red: text drawn in the text-on-fill colour
    int onEmpty = 0;  // pixels with green: text drawn in the text-on-empty colour
};

// Counts over the full height and the columns from fromX up to, but not including, toX. An empty
// column range gives zero for both.
Ink InkIn(const QImage& image, int fromX, int toX) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Any trace of red counts. A half-covered edge pixel of red text on the blue fill,
            // about (128, 0, 127), is still ink, while bare fill and bare empty part have neither
            // red nor green.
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
    // Counting starts here, so paints that were handled earlier are not included. Tests that need
    // exact numbers first let pending events run.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Lets the event go on to the widget; returning true would swallow it and the bar would
        // not be painted.
        return false;
    }
};

class TextProgressCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }

    // A bar on screen, with its first paints done.
    void ShowBar(CTextProgressCtrl& bar, int width, int height) {
        bar.resize(width, height);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // Handles the paints that showing the window caused, so that a counter installed
        // afterwards does not see them.
        PumpEvents();
    }
};

// A position in the default range of 0 to 100, with the fill and text it must give on a bar 398
// pixels wide. The fill is cut to whole pixels: position 33 gives 398 * 0.33 = 131.34, so 131.
struct FillCase {
    int position;
    int filledPixels;
    const char* text;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class BarFillTest : public TextProgressCtrlTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BarFillTest, FillsWholePixelsAndSplitsTheTextAtTheEdge) {
    const FillCase& c = GetParam();
    CTextProgressCtrl bar;
    bar.resize(398, 30);
    UseTestColours(bar);
    bar.SetPos(c.position);
    EXPECT_EQ(bar.DisplayText().toStdString(), c.text);

    const QImage image = Render(bar);
    EXPECT_EQ(FilledWidth(image), c.filledPixels);
    const Ink onFillPart = InkIn(image, 0, c.filledPixels);
    // The two ranges meet at the expected edge, so text drawn one pixel too far in the wrong
    // colour is noticed. At position 0 the first range is empty and at 100 the second.
    const Ink onEmptyPart = InkIn(image, c.filledPixels, image.width());
    EXPECT_EQ(onFillPart.onEmpty, 0) << "text-on-empty colour inside the fill";
    EXPECT_EQ(onEmptyPart.onFill, 0) << "text-on-fill colour outside the fill";
    // Summed because the text may lie wholly on one side, as at 0 or 100. Without this check a bar
    // with no text would pass the two above.
    EXPECT_GT(onFillPart.onFill + onEmptyPart.onEmpty, 0) << "no text drawn";
}

// Positions 29, 57 and 58 show one percent less because the percentage is truncated: 0.29 * 100 is
// slightly below 29 in binary floating point. Rounding or integer arithmetic would change these
// texts. Position 150 limits the fill to the 398 pixels but not the text.
INSTANTIATE_TEST_SUITE_P(On398Pixels, BarFillTest,
                         ::testing::Values(FillCase{0, 0, "0%"}, FillCase{33, 131, "33%"},
                                           FillCase{50, 199, "50%"}, FillCase{100, 398, "100%"},
                                           FillCase{29, 115, "28%"}, FillCase{57, 226, "56%"},
                                           FillCase{58, 230, "57%"}, FillCase{150, 398, "150%"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return "Position" + std::to_string(info.param.position);
                         });

TEST_F(TextProgressCtrlTest, AFullBarShowsItsTextOnlyInTheTextOnFillColour) {
    CTextProgressCtrl bar;
    bar.resize(398, 30);
    UseTestColours(bar);
    bar.SetPos(100);
    const Ink ink = InkIn(Render(bar), 0, 398);
    EXPECT_GT(ink.onFill, 0);
    EXPECT_EQ(ink.onEmpty, 0);
}

TEST_F(TextProgressCtrlTest, ColoursComeFromThePaletteAtConstruction) {
    CTextProgressCtrl bar;
    const QPalette palette = bar.palette();
    EXPECT_EQ(bar.GetFillColor(), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(bar.GetEmptyColor(), palette.color(QPalette::Active, QPalette::Base));
    // The text takes the opposite part's colour, so it stands out on both sides of the edge.
    EXPECT_EQ(bar.GetTextOnEmptyColor(), bar.GetFillColor());
    EXPECT_EQ(bar.GetTextOnFillColor(), bar.GetEmptyColor());

    // The colours are taken once: a palette set later must leave the bar's fill as it was.
    QPalette changed = palette;
    changed.setColor(QPalette::Highlight, Qt::magenta);
    bar.setPalette(changed);
    EXPECT_EQ(bar.GetFillColor(), palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(TextProgressCtrlTest, ACaptionReplacesThePercentageAndIsSplitAtTheFillEdge) {
    CTextProgressCtrl bar;
    bar.resize(398, 30);
    UseTestColours(bar);
    bar.SetPos(50);
    // Twelve wide letters, centred, reach across the fill's edge at pixel 199, so both halves must
    // contain ink.
    bar.SetWindowText("MMMMMMMMMMMM");
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("MMMMMMMMMMMM"));

    const QImage image = Render(bar);
    const Ink left = InkIn(image, 0, 199);
    const Ink right = InkIn(image, 199, 398);
    EXPECT_GT(left.onFill, 0);
    EXPECT_EQ(left.onEmpty, 0);
    EXPECT_GT(right.onEmpty, 0);
    EXPECT_EQ(right.onFill, 0);

    // A null text removes the caption and the percentage returns.
    bar.SetWindowText(nullptr);
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("50%"));
}

TEST_F(TextProgressCtrlTest, WithoutTextOnlyTheFillsAreDrawn) {
    CTextProgressCtrl bar;
    bar.resize(398, 30);
    UseTestColours(bar);
    bar.SetPos(50);
    bar.SetTextVisible(false);
    const QImage image = Render(bar);
    EXPECT_EQ(FilledWidth(image), 199);
    const Ink ink = InkIn(image, 0, 398);
    EXPECT_EQ(ink.onFill + ink.onEmpty, 0);
}

TEST_F(TextProgressCtrlTest, ABorderedBarFillsItsClientAreaInsideTheBorder) {
    CTextProgressCtrl bar(nullptr, true);
    bar.resize(400, 30);
    UseTestColours(bar);
    EXPECT_EQ(bar.ClientRect(), QRect(1, 1, 398, 28));
    bar.SetPos(33);
    const QImage image = Render(bar);
    int filled = 0;
    // Reads row 1, as row 0 belongs to the border. Each match adds 1, and the sum must be 131, as
    // on a borderless bar of 398 pixels.
    for (int x = 0; x < image.width(); ++x) filled += image.pixelColor(x, 1) == kFill;
    EXPECT_EQ(filled, 131);
    EXPECT_NE(image.pixelColor(0, 1), kFill);
    EXPECT_EQ(image.pixelColor(1, 1), kFill);
}

// On 50 pixels one pixel covers two positions: 2 gives 1 pixel, 3 gives 1.5 cut to 1, and 4 gives
// 2. Only a step that moves the edge may cost a repaint.
TEST_F(TextProgressCtrlTest, RepaintsOnlyWhenTheFilledWidthChanges) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    PaintCounter paints(bar);

    bar.SetPos(2);  // 1 pixel
    PumpEvents();
    const int afterTwo = paints.count;
    EXPECT_GE(afterTwo, 1);

    // SetPos returns the position before the call, and it stores the new one even when nothing is
    // repainted.
    EXPECT_EQ(bar.SetPos(3), 2);  // still 1 pixel
    PumpEvents();
    EXPECT_EQ(paints.count, afterTwo);

    bar.SetPos(4);  // 2 pixels
    PumpEvents();
    EXPECT_EQ(paints.count, afterTwo + 1);
}

// Position and filled width are both unchanged here, 51 * 0.5 = 25.5 being cut to 25, yet SetPos
// must repaint: after a resize an equal width is no reason to skip it.
TEST_F(TextProgressCtrlTest, SetPosAfterAResizeRepaintsAtTheSamePosition) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    bar.SetPos(50);  // 25 pixels
    // The paint for SetPos(50) may still be pending and be counted, so only the difference from
    // afterResize is checked.
    PaintCounter paints(bar);
    bar.resize(51, 20);  // still 25 pixels at 50%
    PumpEvents();
    const int afterResize = paints.count;

    bar.SetPos(50);
    PumpEvents();
    EXPECT_EQ(paints.count, afterResize + 1);
}

TEST_F(TextProgressCtrlTest, SetRangeAloneDoesNotRepaint) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    bar.SetPos(25);
    // Gets the paint for position 25 out of the way, so that the count of 0 below belongs to
    // SetRange alone.
    PumpEvents();
    PaintCounter paints(bar);
    bar.SetRange(0, 50);
    PumpEvents();
    EXPECT_EQ(paints.count, 0);
    // The text is worked out from the current range when asked for: 25 out of 50 is 50%, though
    // the screen has not been repainted.
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("50%"));  // the new range shows at the next paint
}

TEST_F(TextProgressCtrlTest, TheSameCaptionAgainRepaintsNothing) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    PaintCounter paints(bar);
    bar.SetWindowText("copy");
    PumpEvents();
    const int afterFirst = paints.count;
    EXPECT_EQ(afterFirst, 1);
    bar.SetWindowText("copy");
    PumpEvents();
    EXPECT_EQ(paints.count, afterFirst);
    bar.setWindowTitle(QString());  // the window text is the caption, however it is set
    PumpEvents();
    EXPECT_EQ(paints.count, afterFirst + 1);
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("0%"));
}

TEST_F(TextProgressCtrlTest, TextVisibilityRepaintsOnlyWhenItChanges) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    PaintCounter paints(bar);
    // Text is visible from the start, so this changes nothing and must not repaint.
    bar.SetTextVisible(true);
    PumpEvents();
    EXPECT_EQ(paints.count, 0);
    bar.SetTextVisible(false);
    PumpEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_FALSE(bar.GetTextVisible());
}

// The buffer size counts bytes and includes the terminating zero; the result counts the copied
// bytes without it.
struct GetTextCase {
    const char* caption;
    int bufferSize;
    const char* copied;
    int result;
};

void PrintTo(const GetTextCase& c, std::ostream* os) {
    *os << '"' << c.caption << "\" in " << c.bufferSize;
}

class BarGetTextTest : public TextProgressCtrlTest,
                       public ::testing::WithParamInterface<GetTextCase> {};

TEST_P(BarGetTextTest, CopiesTheCaptionCutToTheBuffer) {
    const GetTextCase& c = GetParam();
    CTextProgressCtrl bar;
    bar.SetWindowText(c.caption);
    char buffer[16];
    // Known contents show whether anything was written. With a size of 0 there is no room even for
    // the terminator, so the first byte must stay.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(bar.GetWindowText(buffer, c.bufferSize), c.result);
    if (c.bufferSize > 0) {
        EXPECT_STREQ(buffer, c.copied);
    } else {
        EXPECT_EQ(buffer[0], 'x');  // nothing written
    }
}

// Size 3 leaves room for two letters and the terminator. In the fifth case each character takes
// three bytes in UTF-8; four bytes are free, so the second character would be cut and is dropped
// whole, which leaves 3.
INSTANTIATE_TEST_SUITE_P(Buffers, BarGetTextTest,
                         ::testing::Values(GetTextCase{"abc", 0, "", 0},
                                           GetTextCase{"abc", 1, "", 0},
                                           GetTextCase{"abc", 3, "ab", 2},
                                           GetTextCase{"abc", 16, "abc", 3},
                                           GetTextCase{"进度", 5, "进", 3},  // no half characters
                                           GetTextCase{"", 16, "", 0}),
                         [](const ::testing::TestParamInfo<GetTextCase>& info) {
                             // The index keeps the names apart, since two cases share the buffer
                             // size 16 and GoogleTest needs unique names.
                             return "Case" + std::to_string(info.index) + "Buffer" +
                                    std::to_string(info.param.bufferSize);
                         });

TEST_F(TextProgressCtrlTest, TheTemplateTextIsNotTheCaption) {
    CTextProgressCtrl bar;
    char buffer[16];
    // The percentage on display is not a caption, so reading the window text gives nothing.
    EXPECT_EQ(bar.GetWindowText(buffer, sizeof buffer), 0);
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("0%"));
}

TEST_F(TextProgressCtrlTest, StepsAndOffsetsMoveFromTheCurrentPosition) {
    CTextProgressCtrl bar;
    bar.resize(100, 20);
    bar.SetPos(10);
    // Each of these calls returns the position before the move. The step is 1 at first, so 10
    // becomes 11; with a step of 5 it becomes 16, and the offset of -16 brings it to 0.
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(bar.GetPos(), 11);
    bar.SetStep(5);
    EXPECT_EQ(bar.StepIt(), 11);
    EXPECT_EQ(bar.OffsetPos(-16), 16);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(INT32_MAX);
    bar.OffsetPos(1);  // wraps instead of overflowing
    EXPECT_EQ(bar.GetPos(), INT32_MIN);
}

TEST_F(TextProgressCtrlTest, AnEmptyRangePaintsNothingAndDoesNotFail) {
    CTextProgressCtrl bar;
    ShowBar(bar, 50, 20);
    bar.SetRange(10, 10);
    // The 0 is the earlier position: SetRange(10, 10) has not pulled it into the new range.
    EXPECT_EQ(bar.SetPos(10), 0);
    bar.SetRange(20, 10);
    bar.SetPos(INT32_MAX);
    // SetPos need not cause a paint, so one is requested; painting with a reversed range and the
    // largest position must get through.
    bar.update();
    PumpEvents();
    EXPECT_FALSE(bar.grab().isNull());
}

// The bar is never shown or painted here, so the description has to be updated by the setters
// themselves.
TEST_F(TextProgressCtrlTest, AccessibleDescriptionFollowsThePercentage) {
    CTextProgressCtrl bar;
    bar.resize(100, 20);
    bar.SetPos(42);
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("42%"));
    bar.SetWindowText("done");
    EXPECT_EQ(bar.accessibleDescription(), QStringLiteral("done"));
}

}  // namespace
