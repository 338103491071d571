// The image's path on the real main window under Wine: the label shows the file name whole and
// the folder elided in the middle, its text stays the whole path, and its tool tip is the whole
// path.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "TopWindows.h"
#include "common/ControlIds.h"
#include "platform/win32/WideText.h"
#include "support/ProcessState.h"
#include "win32/Win32WindowPort.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr char kLongPath[] =
    "C:\\Users\\someone\\Downloads\\DownLoad_Varro-1.01.03-windows-x64\\"
    "DownLoad_Varro-1.01.03-windows-x64\\datafile_s";

// The label as it paints itself, pixel by pixel.
std::vector<COLORREF> Painting(HWND label) {
    RECT r{};
    GetClientRect(label, &r);
    const HDC screen = GetDC(label);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y) {
        for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(label, screen);
    return pixels;
}

// `text` as DrawText elides a path to the label's width in the label's font.
std::wstring ElidedToFit(HWND label, const std::wstring& text) {
    RECT r{};
    GetClientRect(label, &r);
    std::wstring shown = text + std::wstring(4, L'\0');  // room for the "..."
    const HDC dc = GetDC(label);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc, shown.data(), int(text.size()), &r,
              DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return shown.c_str();
}

// The text of the tool tip over `label`.
std::string TipText(HWND label) {
    const HWND window = GetParent(label);
    for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip != nullptr;
         tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
        if (GetWindow(tip, GW_OWNER) != window) continue;
        wchar_t text[1024] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(label);
        tool.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, WPARAM(std::size(text)), reinterpret_cast<LPARAM>(&tool));
        return Narrow(text);
    }
    return "(no tool tip)";
}

class PathLabel : public ::testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(PathLabel, ShowsTheFileNameWholeKeepsTheWholePathAndTipsIt) {
    win32_tests::MainWindowRun run;
    ASSERT_NE(run.Window(), nullptr);
    const HWND label = run.Item(IDC_PATH_LABEL);
    ASSERT_NE(label, nullptr);
    for (const char* text : {kLongPath, "D:\\固件\\datafile_h"}) {
        const std::string path = text;
        SCOPED_TRACE(path);
        win32ui::Win32WindowPort::Instance().SetControlText(IDC_PATH_LABEL, path);
        run.Fence();
        // What the window logic reads back.
        EXPECT_EQ(win32_tests::ControlText(run.Window(), IDC_PATH_LABEL), path);
        EXPECT_EQ(TipText(label), path);

        const std::wstring shown = ElidedToFit(label, Widen(path));
        const std::string shownText = Narrow(shown);
        const std::string file = path.substr(path.rfind('\\'));
        ASSERT_GE(shownText.size(), file.size());
        EXPECT_EQ(shownText.substr(shownText.size() - file.size()), file);
        EXPECT_EQ(shownText.find("...") != std::string::npos, shownText != path);
        // The label paints what fits as if it were its whole text.
        const std::vector<COLORREF> painted = Painting(label);
        SetWindowTextW(label, shown.c_str());
        EXPECT_TRUE(painted == Painting(label)) << "the label does not show " << Narrow(shown);
    }
}

}  // namespace
