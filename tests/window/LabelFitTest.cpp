// Every text that the window or a worker puts on a shown label fits that label whole, in the
// window's font, at the scale the run is given (QT_SCALE_FACTOR: ctest runs this at 1, 1.5 and
// 2). A label of the same font, alignment, wrapping and text, with room to spare, shows where
// the ink of the text goes: all of it must lie in what the window shows of the label.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "WindowTestSupport.h"
#include "common/ControlIds.h"
#include "common/FailureLabels.h"

namespace {

struct LabelText {
    int id;
    std::string text;
};

void PrintTo(const LabelText& c, std::ostream* os) {
    *os << c.id << ": " << c.text;
}

const LabelText kLabelTexts[] = {
    // The main label: the window's own steps, then detection's, the download worker's.
    {IDC_MAIN_LABEL, "请选择烧录文件..."},
    {IDC_MAIN_LABEL, "正在检查文件完整性..."},
    {IDC_MAIN_LABEL, "设备检测中..."},
    {IDC_MAIN_LABEL, "正在读取硬件版本号"},
    {IDC_MAIN_LABEL, "正在设置下载标记位及重启数据卡..."},
    {IDC_MAIN_LABEL, "正在查找下载端口（请确保已插入数据卡）..."},
    {IDC_MAIN_LABEL, "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作"},
    // The main label after a failure that leaves the window open.
    {IDC_MAIN_LABEL, "升级失败，升级文件有误\r\n请换用完好的升级文件后重新运行本工具"},
    {IDC_MAIN_LABEL, "升级失败，无法打开下载端口\r\n请重新插拔数据卡后重新运行本工具"},
    {IDC_MAIN_LABEL, "升级失败，数据卡无应答\r\n请重新插拔数据卡后重新运行本工具"},
    {IDC_MAIN_LABEL, "升级失败，数据卡报告下载错误\r\n请重新插拔数据卡后重新运行本工具"},
    {IDC_MAIN_LABEL, kLabelNoImage},
    {IDC_MAIN_LABEL, kLabelDateDeclined},
    {IDC_MAIN_LABEL, kLabelVersionUnreadable},
    {IDC_MAIN_LABEL, kLabelVersionUnsupported},
    {IDC_MAIN_LABEL, kLabelImageUnreadable},
    // The hardware-version label, before and after the card's version is known.
    {IDC_HW_VERSION, "硬件版本号:"},
    {IDC_HW_VERSION, "硬件版本号: 2.00.00"},
    {IDC_HW_VERSION, "硬件版本号: 2.10.00"},
    // The path label: an image where the installed program keeps it.
    {IDC_PATH_LABEL, "/usr/local/libexec/DownLoad_Varro/datafile_s"},
    // The tool-version label reaches past the window's edge; its text must not.
    {IDC_TOOL_VERSION, "工具版本号：1.01.03_20090324"},
};

class LabelFitTest : public MainWindowTest, public testing::WithParamInterface<LabelText> {};

TEST_P(LabelFitTest, TextFitsItsLabelWhole) {
    const LabelText& c = GetParam();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->SetItemText(c.id, c.text);
    auto* label = qobject_cast<QLabel*>(window->GetDlgItem(c.id));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    EXPECT_TRUE(TextFitsLabel(*label, window->font()));
}

INSTANTIATE_TEST_SUITE_P(Texts, LabelFitTest, testing::ValuesIn(kLabelTexts),
                         [](const testing::TestParamInfo<LabelText>& info) {
                             return std::to_string(info.param.id) + "_" +
                                    std::to_string(info.index);
                         });

}  // namespace
