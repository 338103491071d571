// The percentage bar on the real progress control of the main window, as the screen shows it
// under Wine: the fill in whole pixels, the text centred and split at the fill's edge into the
// two text colours, and the caption that WM_SETTEXT gives it.

#include <gtest/gtest.h>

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
    int fillColour = 0, emptyColour = 0, other = 0;
    int left = 1 << 30, right = -1;  // the columns the text covers
};

// The bar's colours: the fill in COLOR_HIGHLIGHT and the empty part in COLOR_WINDOW, and the
// text the other way round, so that in each part the text is the pixels of the other colour.
Ink InkIn(const ScreenImage& image, int fromX, int toX, bool fillPart) {
    const Rgb fill = SystemColour(COLOR_HIGHLIGHT), empty = SystemColour(COLOR_WINDOW);
    Ink ink;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = fromX; x < toX; ++x) {
            const Rgb c = image.At(x, y);
            const bool text = fillPart ? c == empty : c == fill;
            if (c == fill) ++ink.fillColour;
            else if (c == empty) ++ink.emptyColour;
            else ++ink.other;
            if (text) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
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
    const Ink onFill = InkIn(*image, 0, c.filledPixels, true);
    const Ink onEmpty = InkIn(*image, c.filledPixels, image->Width(), false);
    EXPECT_EQ(onFill.other + onEmpty.other, 0) << "colours other than the bar's two";
    const int textLeft = std::min(onFill.left, onEmpty.left);
    const int textRight = std::max(onFill.right, onEmpty.right);
    ASSERT_GE(textRight, textLeft) << "no text drawn";
    // Centred: the ink's middle within the glyphs' side bearings of the bar's middle.
    EXPECT_LE(std::abs(textLeft + textRight + 1 - image->Width()), 6) << "text not centred";
    // Where the edge runs through the text, each side of it is drawn in its own colour.
    const bool edgeInText = c.filledPixels > textLeft && c.filledPixels <= textRight;
    if (edgeInText) {
        EXPECT_GT(onFill.emptyColour, 0);
        EXPECT_GT(onEmpty.fillColour, 0);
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
