// DownLoad_Varro_demo.exe under Wine, in its own folder beside its sample files: the real window
// and core meet the simulated card without any port of the machine, and the upgrade runs.

#include <gtest/gtest.h>

#include <string>

#include "TopWindows.h"
#include "common/ControlIds.h"
#include "ui/DownLoad_VarroDlg.h"

namespace {

// Polls a control of another process until its text is `text`, at most `boundMs`.
bool WaitForText(HWND window, int id, const std::string& text, uint32_t boundMs = 20000) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (win32_tests::ControlText(window, id) != text) {
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
    return true;
}

TEST(Demo, FindsTheSimulatedCardAndDownloadsItsSampleImage) {
    win32_tests::ChildProgram demo(DLV_DEMO_EXE);
    ASSERT_TRUE(demo.Started()) << demo.StartError();
    const HWND window = demo.WaitForWindow(kMainWindowTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitForText(window, IDC_HW_VERSION, "硬件版本号: 2.00.00"))
        << win32_tests::ControlText(window, IDC_HW_VERSION);
    EXPECT_TRUE(
        WaitForText(window, IDC_MAIN_LABEL, "升级进行中...\r\n请勿插拔数据卡或进行断电，待机操作"))
        << win32_tests::ControlText(window, IDC_MAIN_LABEL);
    const std::string path = win32_tests::ControlText(window, IDC_PATH_LABEL);
    // A Windows path, one kind of separator throughout.
    EXPECT_TRUE(path.ends_with("\\demo\\datafile_s")) << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    // The demo's card answers slowly, so that a person sees the bar move: it is ended here.
}

}  // namespace
