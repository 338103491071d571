// The main window as its initialisation leaves it, on the real Win32 window under Wine: the
// title, the outer size, the six visible controls where the template or the initialisation
// puts them, everything else hidden, the lists, the system menu, and all of it scaled at
// 150 % and 200 % display scale.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "LayoutCheck.h"
#include "MainWindowRun.h"
#include "ScaleRun.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "platform/win32/WideText.h"
#include "support/ProcessState.h"
#include "ui/DialogTemplates.h"
#include "win32/DisplayScale.h"

namespace {

using win32_tests::ControlText;
using win32_tests::ExpectedDpi;
using win32_tests::MainWindowRun;

// A control's rectangle in the client area of its window.
RECT PlaceOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Pixels at 96 dots per inch, scaled to the display as the window scales them.
RECT ScaledPixels(int x, int y, int width, int height) {
    const int dpi = int(ExpectedDpi());
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    return {s(x), s(y), s(x) + s(width), s(y) + s(height)};
}

// Dialog units of the template's font at 100 %, scaled to the display.
RECT DialogUnits(HWND window, int x, int y, int width, int height) {
    const SIZE base = win32ui::BaseUnitsAt96(ui::MainDialogTemplate());
    return win32ui::ScaledRect(window, win32ui::UnitsAt96({x, y, width, height}, base));
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string MenuItemText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
    return platform::win32::Narrow(text);
}

std::string ListItem(HWND list, int index) {
    wchar_t text[64] = {};
    SendMessageW(list, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return platform::win32::Narrow(text);
}

class MainWindowLayout : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(MainWindowLayout, VisibleControlsStandWhereTheInitialisationPutsThem) {
    MainWindowRun run;
    const HWND window = run.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(win32ui::DpiOf(window), ExpectedDpi());
    if (ExpectedDpi() == 96) {
        // The base units at 100 % are the dialog manager's own.
        RECT base{0, 0, 4, 8};
        MapDialogRect(window, &base);
        const SIZE measured = win32ui::BaseUnitsAt96(ui::MainDialogTemplate());
        EXPECT_EQ(base.right, measured.cx);
        EXPECT_EQ(base.bottom, measured.cy);
    }

    const struct {
        int id;
        RECT place;
        const char* text;
    } visible[] = {
        {kIdcStatic, DialogUnits(window, 22, 13, 258, 130), "下载"},
        {IDC_MAIN_LABEL, ScaledPixels(80, 150, 300, 30), "请选择烧录文件..."},
        {IDC_PROGRESS_SLOT0, ScaledPixels(68, 180, 400, 30), ""},
        {IDC_PATH_LABEL, ScaledPixels(50, 100, 400, 25), ""},
        {IDC_HW_VERSION, DialogUnits(window, 31, 33, 59, 20), "硬件版本号:"},
        {IDC_TOOL_VERSION, ScaledPixels(300, 240, 400, 25), "工具版本号：1.01.03_20090324"},
    };
    std::set<HWND> shown;
    for (const auto& control : visible) {
        SCOPED_TRACE("control " + std::to_string(control.id));
        const HWND item = control.id == kIdcStatic
                              ? FindWindowExW(window, nullptr, L"Button", L"下载")
                              : run.Item(control.id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(IsWindowVisible(item));
        EXPECT_EQ(Describe(PlaceOf(item)), Describe(control.place));
        EXPECT_EQ(win32_tests::WindowText(item), control.text);
        shown.insert(item);
    }
    // The bar's inside, within its one-pixel border.
    RECT barClient{};
    GetClientRect(run.Item(IDC_PROGRESS_SLOT0), &barClient);
    EXPECT_EQ(barClient.right, MulDiv(400, int(ExpectedDpi()), 96) - 2);

    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (shown.count(child) == 0) {
            EXPECT_FALSE(IsWindowVisible(child)) << "control " << GetDlgCtrlID(child);
        }
    }
}

TEST_F(MainWindowLayout, TitleSizeAndPlaceOnTheScreen) {
    MainWindowRun run;
    const HWND window = run.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(win32_tests::WindowText(window), "KR9300E升级工具--Tessil(原Korvan)");
    RECT outer{};
    GetWindowRect(window, &outer);
    const RECT size = ScaledPixels(0, 0, 550, 300);
    EXPECT_EQ(outer.right - outer.left, size.right);
    EXPECT_EQ(outer.bottom - outer.top, size.bottom);
    // Centred on the screen's work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);
    // A fixed frame with a minimise box and no maximise box, and a taskbar button of its own.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // Icon 128 as the big and the small icon, and as the icon dragged while minimised.
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_QUERYDRAGICON, 0, 0), 0);
}

TEST_F(MainWindowLayout, HiddenListsHoldTheirItemsAndTheSystemMenuEndsWithTheAboutEntry) {
    MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    const HWND mode = run.Item(IDC_DOWNLOAD_MODE), vendor = run.Item(IDC_CHIP_VENDOR);
    EXPECT_EQ(ListItem(mode, 0), "UART");
    EXPECT_EQ(ListItem(mode, 1), "USB");
    EXPECT_EQ(SendMessageW(mode, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ListItem(vendor, 0), "SAMSUNG");
    EXPECT_EQ(ListItem(vendor, 1), "HYNIX");
    EXPECT_EQ(SendMessageW(vendor, CB_GETCURSEL, 0, 0), 0);

    const HMENU menu = GetSystemMenu(run.Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(menu, UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
              UINT(MF_SEPARATOR));
    EXPECT_EQ(MenuItemText(menu, count - 1), "关于 DownLoad_Varro(&A)...");
    EXPECT_EQ(GetMenuItemID(menu, count - 1), UINT(ID_SYSCMD_ABOUT));
}

// The places are the template's and the initialisation's own (the tool version label hangs
// over the group box's edge and past the window's): only the texts are checked.
TEST_F(MainWindowLayout, EveryTextAndTheTitleFitTheirRoom) {
    MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    for (const std::string& fault : win32_tests::TextFaults(run.Window())) ADD_FAILURE() << fault;
}

// The same layout at 150 % and 200 %: a run of this program with only the layout test, started
// at that scale (Wine reads it from the registry as a program starts).
TEST(DisplayScale, TheLayoutScalesAt150And200Percent) {
    if (ExpectedDpi() != 96) GTEST_SKIP() << "started at another scale by this test";
    for (const DWORD dpi : {144u, 192u}) win32_tests::ExpectPassingAtDpi(dpi, "MainWindowLayout.*");
}

}  // namespace
