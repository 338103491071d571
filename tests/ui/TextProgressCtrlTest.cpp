// The bar's numbers and decisions: the filled width and the percentage, when a change asks for a
// repaint, the caption and its copy, steps and offsets, a bar without a live control, and the
// colours it takes from the system.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "support/RecordingWindow.h"
#include "ui/TextProgressCtrl.h"

namespace {

// A bar that has taken over a control of this client width.
struct TestBar {
    explicit TestBar(int clientWidth) : control(clientWidth) { bar.Attach(&control); }
    RecordingBar control;
    CTextProgressCtrl bar;
};

struct FillCase {
    int position;
    int filledPixels;
    const char* text;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class BarFillTest : public testing::TestWithParam<FillCase> {};

// The fraction in double precision, truncated: 29 / 100 * 100 lies just below 29.
TEST_P(BarFillTest, FillsWholePixelsAndTruncatesThePercentage) {
    const FillCase& c = GetParam();
    TestBar test(398);
    test.bar.SetPos(c.position);
    EXPECT_EQ(test.bar.FillWidthFor(398), c.filledPixels);
    EXPECT_EQ(test.bar.DisplayText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(On398Pixels, BarFillTest,
                         testing::Values(FillCase{0, 0, "0%"}, FillCase{33, 131, "33%"},
                                         FillCase{50, 199, "50%"}, FillCase{100, 398, "100%"},
                                         FillCase{29, 115, "28%"}, FillCase{57, 226, "56%"},
                                         FillCase{58, 230, "57%"}, FillCase{150, 597, "150%"}),
                         [](const testing::TestParamInfo<FillCase>& info) {
                             return "Position" + std::to_string(info.param.position);
                         });

TEST(TextProgressCtrlTest, APositionChangeRepaintsOnlyWhenTheFilledWidthChanges) {
    TestBar test(50);
    EXPECT_EQ(test.bar.SetPos(2), 0);  // 1 pixel, the first width known
    EXPECT_EQ(test.control.Invalidations(), 1);
    EXPECT_EQ(test.bar.SetPos(3), 2);  // still 1 pixel: the text keeps reading 2%
    EXPECT_EQ(test.control.Invalidations(), 1);
    test.bar.SetPos(4);  // 2 pixels
    EXPECT_EQ(test.control.Invalidations(), 2);

    test.control.Resize(51);  // still 2 pixels at 4%, but the width is known no more
    test.bar.SetPos(4);
    EXPECT_EQ(test.control.Invalidations(), 3);

    test.bar.SetRange(0, 50);  // the new range shows at the next repaint
    EXPECT_EQ(test.control.Invalidations(), 3);
    EXPECT_EQ(test.bar.DisplayText(), "8%");
}

TEST(TextProgressCtrlTest, ACaptionReplacesThePercentageAndRepaintsWhenItChanges) {
    TestBar test(50);
    test.bar.SetPos(50);
    const int before = test.control.Invalidations();
    test.control.SetWindowTextOf("copy");
    EXPECT_EQ(test.bar.DisplayText(), "copy");
    EXPECT_EQ(test.control.Invalidations(), before + 1);
    test.control.SetWindowTextOf("copy");
    EXPECT_EQ(test.control.Invalidations(), before + 1);
    test.control.SetWindowTextOf("");  // no text: the percentage comes back
    EXPECT_EQ(test.bar.DisplayText(), "50%");
    EXPECT_EQ(test.control.Invalidations(), before + 2);
}

TEST(TextProgressCtrlTest, TextVisibilityRepaintsOnlyWhenItChanges) {
    TestBar test(50);
    test.bar.SetTextVisible(true);
    EXPECT_EQ(test.control.Invalidations(), 0);
    test.bar.SetTextVisible(false);
    EXPECT_EQ(test.control.Invalidations(), 1);
    EXPECT_FALSE(test.bar.GetTextVisible());
}

// Without a live control a position is neither stored nor painted; the text flag is stored.
TEST(TextProgressCtrlTest, WithoutALiveControlNothingMoves) {
    CTextProgressCtrl unbound;
    EXPECT_EQ(unbound.SetPos(40), -1);
    EXPECT_EQ(unbound.OffsetPos(5), -1);
    EXPECT_EQ(unbound.GetPos(), 0);
    unbound.SetTextVisible(false);
    EXPECT_FALSE(unbound.GetTextVisible());

    TestBar gone(50);
    gone.control.SetAlive(false);
    EXPECT_EQ(gone.bar.SetPos(40), -1);
    EXPECT_EQ(gone.bar.GetPos(), 0);
    gone.bar.SetTextVisible(false);
    EXPECT_EQ(gone.control.Invalidations(), 0);
}

TEST(TextProgressCtrlTest, OffsetsMoveFromTheCurrentPositionAndWrap) {
    TestBar test(100);
    test.bar.SetPos(10);
    EXPECT_EQ(test.bar.OffsetPos(6), 10);
    EXPECT_EQ(test.bar.GetPos(), 16);
    EXPECT_EQ(test.bar.OffsetPos(-16), 16);
    EXPECT_EQ(test.bar.GetPos(), 0);
    test.bar.SetPos(INT32_MAX);
    test.bar.OffsetPos(1);  // wraps instead of overflowing
    EXPECT_EQ(test.bar.GetPos(), INT32_MIN);
}

struct GetTextCase {
    const char* caption;
    int bufferSize;
    const char* copied;
    int result;
};

void PrintTo(const GetTextCase& c, std::ostream* os) {
    *os << '"' << c.caption << "\" in " << c.bufferSize;
}

class BarGetTextTest : public testing::TestWithParam<GetTextCase> {};

TEST_P(BarGetTextTest, CopiesTheCaptionCutToWholeCharactersThatFit) {
    const GetTextCase& c = GetParam();
    TestBar test(50);
    test.control.SetWindowTextOf(c.caption);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(test.bar.OnGetText(buffer, c.bufferSize), c.result);
    if (c.bufferSize > 0) {
        EXPECT_STREQ(buffer, c.copied);
    } else {
        EXPECT_EQ(buffer[0], 'x');  // nothing written
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, BarGetTextTest,
                         testing::Values(GetTextCase{"abc", 0, "", 0}, GetTextCase{"abc", 1, "", 0},
                                         GetTextCase{"abc", 3, "ab", 2},
                                         GetTextCase{"abc", 16, "abc", 3},
                                         GetTextCase{"进度", 5, "进", 3},  // no half characters
                                         GetTextCase{"", 16, "", 0}),
                         [](const testing::TestParamInfo<GetTextCase>& info) {
                             return "Case" + std::to_string(info.index) + "Buffer" +
                                    std::to_string(info.param.bufferSize);
                         });

TEST(TextProgressCtrlTest, TakesTheSystemColoursOnceWhenItFirstTakesAControl) {
    RecordingBar first, second;
    CTextProgressCtrl bar;
    bar.Attach(&first);
    EXPECT_EQ(first.Bound(), &bar);
    EXPECT_EQ(bar.GetFillColor(), RecordingBar::kHighlight);
    EXPECT_EQ(bar.GetEmptyColor(), RecordingBar::kWindow);
    EXPECT_EQ(bar.GetTextOnEmptyColor(), RecordingBar::kHighlight);
    EXPECT_EQ(bar.GetTextOnFillColor(), RecordingBar::kWindow);

    bar.SetFillColor({1, 2, 3});
    bar.Attach(&second);  // the first control is let go; the colours stay
    EXPECT_EQ(first.Bound(), nullptr);
    EXPECT_EQ(bar.GetFillColor(), (ui::Colour{1, 2, 3}));
}

// A repaint draws nothing at all without a rising range. The logic only decides; that the pixels
// then stay untouched is seen where a bar is painted
// (tests/window: QtProgressBarTest.AnEmptyOrReversedRangeIsNotDrawn).
TEST(TextProgressCtrlTest, OnlyARisingRangeIsValid) {
    CTextProgressCtrl bar;
    EXPECT_TRUE(bar.RangeIsValid());  // 0 to 100
    const struct {
        int32_t low, high;
        bool valid;
    } ranges[] = {{10, 10, false},
                  {20, 10, false},
                  {10, 11, true},
                  {INT32_MIN, INT32_MAX, true},
                  {INT32_MAX, INT32_MIN, false}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(std::to_string(range.low) + " to " + std::to_string(range.high));
        bar.SetRange(range.low, range.high);
        EXPECT_EQ(bar.RangeIsValid(), range.valid);
    }
}

}  // namespace
