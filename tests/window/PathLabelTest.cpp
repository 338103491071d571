// The image's path on the real Qt main window (offscreen, at the scale the run is given): the
// label shows the whole file name and the folder elided in the middle, paints just that, and
// keeps the whole path as its text and its tool tip.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <ostream>
#include <string>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "qt/PathLabel.h"

namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* file;
    bool elided;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.path;
}

class PathLabelTest : public MainWindowTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathLabelTest, ShowsTheFileNameWholeAndKeepsTheWholePath) {
    const PathCase& c = GetParam();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->SetItemText(IDC_PATH_LABEL, c.path);
    auto* label = qobject_cast<PathLabel*>(window->GetDlgItem(IDC_PATH_LABEL));
    ASSERT_NE(label, nullptr);

    EXPECT_EQ(window->GetItemText(IDC_PATH_LABEL), c.path);
    EXPECT_EQ(label->toolTip().toStdString(), c.path);
    const std::string shown = label->ShownText().toStdString();
    EXPECT_TRUE(shown.ends_with(c.file)) << shown;
    EXPECT_EQ(shown.find("...") != std::string::npos, c.elided) << shown;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownText()),
              label->contentsRect().width());
    // It paints what it shows: as a plain label of the same font would paint that text.
    QLabel plain(label->parentWidget());
    plain.setFont(label->font());
    plain.setAlignment(label->alignment());
    plain.setGeometry(label->geometry());
    plain.setText(label->ShownText());
    EXPECT_EQ(label->grab().toImage(), plain.grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathLabelTest,
    testing::Values(PathCase{"LinuxUnzipFolder",
                             "/home/someone/Downloads/DownLoad_Varro-1.01.03-linux-x64/"
                             "DownLoad_Varro-1.01.03-linux-x64/datafile_s",
                             "/datafile_s", true},
                    PathCase{"WindowsUnzipFolder",
                             "C:\\Users\\someone\\Downloads\\DownLoad_Varro-1.01.03-windows-x64\\"
                             "DownLoad_Varro-1.01.03-windows-x64\\固件\\datafile_h",
                             "\\datafile_h", true},
                    PathCase{"ShortPath", "/opt/固件/datafile_h", "/opt/固件/datafile_h", false}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(ElidePath, KeepsTheFileNameWhenEvenTheFolderDoesNotFit) {
    EnsureApplication();
    const QFontMetrics metrics(QFont{});
    const QString path = QStringLiteral("/a/very/long/folder/name/datafile_s");
    const int fileWidth = metrics.horizontalAdvance(QStringLiteral("...datafile_s"));
    EXPECT_EQ(ElidePath(path, metrics, fileWidth), QStringLiteral("...datafile_s"));
    EXPECT_EQ(ElidePath(path, metrics, 1), QStringLiteral("...datafile_s"));
    EXPECT_EQ(ElidePath(path, metrics, metrics.horizontalAdvance(path)), path);
}

}  // namespace
