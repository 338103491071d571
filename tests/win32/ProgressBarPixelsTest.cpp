// The percentage bar on the real progress control of the main window, as the screen shows it
// under Wine: the fill in whole pixels, the text centred and split at the fill's edge into the
// two text colours, and the caption that WM_SETTEXT gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "MainWindowRun.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "common/WorkerMessages.h"
#include "support/ProcessState.h"
#include "win32/Win32WindowPort.h"

namespace {

using win32_tests::Rgb;
using win32_tests::ScreenImage;
using win32_tests::SystemColour;

struct Ink {
    int onFill = 0;   // pixels of the filled part that are not the fill colour: text
    int onEmpty = 0;  // pixels of the empty part that are not the empty colour: text
    int other = 0;    // pixels that are no blend of the bar's two colours
    int left = 1 << 30, right = -1;  // the columns the text covers
};

// Whether `c` lies between `a` and `b`, as the text's smoothed edges blend the two (Wine draws
// the default font smoothed).
bool IsBlend(Rgb c, Rgb a, Rgb b) {
    const int cs[] = {c.red, c.green, c.blue}, as[] = {a.red, a.green, a.blue},
              bs[] = {b.red, b.green, b.blue};
    // How far along from a to b, by the channel in which they differ most.
    int widest = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(bs[i] - as[i]) > std::abs(bs[widest] - as[widest])) widest = i;
    }
    if (as[widest] == bs[widest]) return c == a;
    const double t = double(cs[widest] - as[widest]) / double(bs[widest] - as[widest]);
    if (t < -0.02 || t > 1.02) return false;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(cs[i] - (as[i] + t * (bs[i] - as[i]))) > 3.0) return false;
    }
    return true;
}

// The bar's colours: the fill in COLOR_HIGHLIGHT and the empty part in COLOR_WINDOW, and the
// text the other way round, so that in each part the text is what is not the part's colour.
Ink InkOf(const ScreenImage& image, int filled) {
    const Rgb fill = SystemColour(COLOR_HIGHLIGHT), empty = SystemColour(COLOR_WINDOW);
    Ink ink;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb c = image.At(x, y);
            if (!IsBlend(c, fill, empty)) ++ink.other;
            const bool inFill = x < filled;
            if (c == (inFill ? fill : empty)) continue;
            ++(inFill ? ink.onFill : ink.onEmpty);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// Fill pixels in the top row, where the centred text does not reach.
int FilledWidth(const ScreenImage& image) {
    const Rgb fill = SystemColour(COLOR_HIGHLIGHT);
    int filled = 0;
    while (filled < image.Width() && image.At(filled, 0) == fill) ++filled;
    return filled;
}

struct FillCase {
    int position;
    int filledPixels;
    const char* text;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class BarPixels : public ::testing::TestWithParam<FillCase> {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_P(BarPixels, FillsWholePixelsAndSplitsTheTextAtTheEdge) {
    const FillCase& c = GetParam();
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    win32_tests::ScreenHost* screen = win32_tests::ScreenHost::Get();
    ASSERT_NE(screen, nullptr);
    win32ui::Win32WindowPort::Instance().PostWorkerMessage(WM_DL_PROGRESS, c.position, 0);
    run.Fence();
    EXPECT_EQ(run.Logic().BarSlot(0).DisplayText(), c.text);

    const std::optional<ScreenImage> image = screen->GrabSettled(run.Item(IDC_PROGRESS_SLOT0));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Width(), 398);
    EXPECT_EQ(FilledWidth(*image), c.filledPixels);
    const Ink ink = InkOf(*image, c.filledPixels);
    EXPECT_EQ(ink.other, 0) << "colours that are not the bar's two";
    ASSERT_GE(ink.right, ink.left) << "no text drawn";
    // Centred: the ink's middle within the glyphs' side bearings of the bar's middle.
    EXPECT_LE(std::abs(ink.left + ink.right + 1 - image->Width()), 6) << "text not centred";
    // Where the edge runs through the text, each side of it is drawn in its own colour.
    if (c.filledPixels > ink.left && c.filledPixels <= ink.right) {
        EXPECT_GT(ink.onFill, 0);
        EXPECT_GT(ink.onEmpty, 0);
    }
    if (c.filledPixels == 0) {
        EXPECT_EQ(ink.onFill, 0);
    }
    if (c.filledPixels == image->Width()) {
        EXPECT_EQ(ink.onEmpty, 0);
    }
    if (!HasFailure()) return;
    image->Save("bar-" + std::to_string(c.position) + ".ppm");
}

INSTANTIATE_TEST_SUITE_P(On398Pixels, BarPixels,
                         ::testing::Values(FillCase{0, 0, "0%"}, FillCase{33, 131, "33%"},
                                           FillCase{50, 199, "50%"}, FillCase{100, 398, "100%"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return "Position" + std::to_string(info.param.position);
                         });

TEST(BarCaption, ATextSetOnTheControlReplacesThePercentageUntilItIsCleared) {
    ResetProcessState();
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    const HWND bar = run.Item(IDC_PROGRESS_SLOT0);
    // The template's "Progress1" was there before the bar took the control: not a caption.
    EXPECT_EQ(win32_tests::WindowText(bar), "");
    SetWindowTextW(bar, L"写入中");
    EXPECT_EQ(win32_tests::WindowText(bar), "写入中");
    EXPECT_EQ(run.Logic().BarSlot(0).DisplayText(), "写入中");
    SetWindowTextW(bar, L"");
    EXPECT_EQ(run.Logic().BarSlot(0).DisplayText(), "0%");
    ResetProcessState();
}

}  // namespace
