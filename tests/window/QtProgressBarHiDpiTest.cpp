// The bar at a device pixel ratio of 2: logical pixel arithmetic, crisp device pixels.

#include <gtest/gtest.h>

#include <QImage>

#include "WindowTestSupport.h"
#include "qt/QtProgressBar.h"
#include "ui/TextProgressCtrl.h"

namespace {

// Before the application exists.
const bool kScaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

TEST(QtProgressBarHiDpiTest, FillsWholeLogicalPixelsWithCrispDevicePixels) {
    ASSERT_TRUE(kScaled);
    EnsureApplication();
    QtProgressBar control;
    CTextProgressCtrl bar;
    bar.Attach(&control);
    control.resize(398, 30);
    ASSERT_EQ(control.devicePixelRatioF(), 2.0);
    const QColor fill(0, 0, 255), empty(0, 0, 0);
    bar.SetFillColor(FromQColor(fill));
    bar.SetEmptyColor(FromQColor(empty));
    bar.SetPos(33);  // 131 logical pixels

    const QImage image = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), 796);
    for (int y : {0, 1}) {
        EXPECT_EQ(image.pixelColor(261, y), fill);
        EXPECT_EQ(image.pixelColor(262, y), empty) << "the fill's edge is blurred";
    }
}

}  // namespace
