// The main window, the date question and the about box whole at every display scale: each
// visible control inside its window's client area (a label: the text it shows), and no two
// controls overlapping that do not overlap as the window is designed. The design is the
// templates' dialog units and the pixels the initialisation gives, both at 96 dots per inch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "platform/win32/WideText.h"
#include "support/ProcessState.h"
#include "support/RunProgram.h"
#include "ui/DialogTemplates.h"
#include "win32/DisplayScale.h"
#include "win32/Win32WindowPort.h"

namespace {

using platform::win32::Widen;

UINT ExpectedDpi() {
    const char* dpi = std::getenv("DLV_EXPECTED_DPI");
    return dpi != nullptr ? UINT(std::atoi(dpi)) : 96;
}

// The dialog manager's base units of a template's font at 96 dots per inch.
SIZE BaseUnitsAt96(const ui::DialogTemplate& dialog) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font =
        CreateFontW(-MulDiv(dialog.fontPoints, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    dialog.fontCharset, 0, 0, 0, 0, Widen(dialog.fontFamily).c_str());
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE alphabet{};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &alphabet);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return {(alphabet.cx / 26 + 1) / 2, metrics.tmHeight};
}

RECT FromUnits(const ui::UnitRect& r, SIZE base) {
    const int x = MulDiv(r.x, base.cx, 4), y = MulDiv(r.y, base.cy, 8);
    return {x, y, x + MulDiv(r.width, base.cx, 4), y + MulDiv(r.height, base.cy, 8)};
}

// A control's rectangle in the client area of its window.
RECT PlaceOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string ClassOf(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return platform::win32::Narrow(name);
}

// What a control shows of itself: a text label its text as drawn (wrapped to its width when it
// wraps), anything else its rectangle.
RECT ShownPart(HWND control) {
    const RECT place = PlaceOf(control);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    const LONG_PTR kind = style & SS_TYPEMASK;
    if (ClassOf(control) != "Static" || kind == SS_ICON || kind == SS_SUNKEN ||
        (style & SS_SUNKEN)) {
        return place;
    }
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    if (text.empty()) return {place.left, place.top, place.left, place.top};
    const HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT drawn{0, 0, place.right - place.left, 0};
    UINT format = DT_CALCRECT | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    format |= (kind == SS_LEFTNOWORDWRAP || (style & SS_PATHELLIPSIS) == SS_PATHELLIPSIS)
                  ? DT_SINGLELINE
                  : DT_WORDBREAK;
    DrawTextW(dc, text.c_str(), int(text.size()), &drawn, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // A label with the path elision never draws wider than itself.
    if ((style & SS_PATHELLIPSIS) == SS_PATHELLIPSIS) {
        drawn.right = std::min(drawn.right, place.right - place.left);
    }
    LONG left = place.left;
    if (kind == SS_CENTER) left += ((place.right - place.left) - (drawn.right - drawn.left)) / 2;
    return {left, place.top, left + drawn.right - drawn.left, place.top + drawn.bottom};
}

// The visible controls of `window` with their designed rectangles, in creation order, which is
// the template's.
struct Control {
    HWND item;
    RECT designed;
};

std::vector<Control> VisibleControls(HWND window, const ui::DialogTemplate& dialog,
                                     const std::vector<std::pair<int, RECT>>& moved) {
    const SIZE base = BaseUnitsAt96(dialog);
    std::vector<Control> controls;
    size_t index = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT), ++index) {
        if (index >= dialog.controls.size()) {
            ADD_FAILURE() << "a control the template does not have";
            break;
        }
        if (!IsWindowVisible(child)) continue;
        const ui::TemplateControl& made = dialog.controls[index];
        RECT designed = FromUnits(made.rect, base);
        for (const auto& [id, rect] : moved) {
            if (id == made.id && id != kIdcStatic) designed = rect;
        }
        controls.push_back({child, designed});
    }
    return controls;
}

void ExpectWhole(HWND window, const ui::DialogTemplate& dialog,
                 const std::vector<std::pair<int, RECT>>& moved = {}) {
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(win32ui::DpiOf(window), ExpectedDpi());
    RECT client{};
    GetClientRect(window, &client);
    const std::vector<Control> controls = VisibleControls(window, dialog, moved);
    EXPECT_FALSE(controls.empty());
    for (const Control& control : controls) {
        const RECT shown = ShownPart(control.item);
        EXPECT_TRUE(Inside(shown, client))
            << "control " << GetDlgCtrlID(control.item) << " shows " << Describe(shown)
            << " in a client area of " << Describe(client);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control &a = controls[i], &b = controls[j];
            if (Overlap(a.designed, b.designed)) continue;
            EXPECT_FALSE(Overlap(PlaceOf(a.item), PlaceOf(b.item)))
                << "controls " << GetDlgCtrlID(a.item) << " at " << Describe(PlaceOf(a.item))
                << " and " << GetDlgCtrlID(b.item) << " at " << Describe(PlaceOf(b.item));
        }
    }
}

RECT Pixels(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

constexpr char kLongPath[] =
    "C:\\Users\\someone\\Downloads\\DownLoad_Varro-1.01.03-windows-x64\\"
    "DownLoad_Varro-1.01.03-windows-x64\\datafile_s";

class WholeWindows : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(WholeWindows, TheMainWindow) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    // The image's path as the window shows it from an ordinary unzipped folder.
    SetWindowTextW(run.Item(IDC_PATH_LABEL), Widen(kLongPath).c_str());
    ExpectWhole(run.Window(), ui::MainDialogTemplate(),
                {{IDC_MAIN_LABEL, Pixels(80, 150, 300, 30)},
                 {IDC_PROGRESS_SLOT0, Pixels(68, 180, 400, 30)},
                 {IDC_BURN_FILE, Pixels(300, 60, 80, 25)},
                 {IDC_PATH_LABEL, Pixels(50, 100, 400, 25)},
                 {IDC_TOOL_VERSION, Pixels(300, 240, 400, 25)}});
}

TEST_F(WholeWindows, TheDateQuestion) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    std::future<bool> asked = std::async(std::launch::async, [] {
        return win32ui::Win32WindowPort::Instance().ConfirmImageDate("版本时间2005年6月19日");
    });
    const HWND dialog =
        win32_tests::WaitForWindow(GetCurrentProcessId(), "file version information");
    ExpectWhole(dialog, ui::VersionDialogTemplate());
    if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kIdCancel, BN_CLICKED), 0);
    EXPECT_EQ(asked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_F(WholeWindows, TheAboutBox) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    PostMessageW(run.Window(), WM_SYSCOMMAND, ID_SYSCMD_ABOUT, 0);
    const HWND about = win32_tests::WaitForWindow(GetCurrentProcessId(), "关于 DownLoad_Varro");
    ExpectWhole(about, ui::AboutDialogTemplate());
    if (about != nullptr) PostMessageW(about, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
    EXPECT_TRUE(win32_tests::WaitUntilGone(about));
}

// The same at 125 % to 200 %: a run of this program with only these tests, started at that
// scale (Wine reads it from the registry as a program starts).
TEST(WholeWindowsScaled, At125To200Percent) {
    if (ExpectedDpi() != 96) GTEST_SKIP() << "started at another scale by this test";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const DWORD dpi : {120u, 144u, 168u, 192u}) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dots per inch");
        ASSERT_TRUE(win32_tests::SetDisplayDpi(dpi));
        SetEnvironmentVariableW(L"DLV_EXPECTED_DPI", std::to_wstring(dpi).c_str());
        const ProgramResult child = RunProgram(
            {platform::win32::Narrow(self), "--gtest_filter=WholeWindows.*:PathLabel.*"});
        SetEnvironmentVariableW(L"DLV_EXPECTED_DPI", nullptr);
        win32_tests::SetDisplayDpi(96);
        EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_NE(child.out.find("[  PASSED  ] 4 tests"), std::string::npos) << child.out;
    }
}

}  // namespace
