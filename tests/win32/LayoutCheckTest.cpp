// The layout checker of the window tests on a window made to hold each fault it looks for,
// beside controls that are right: a check that finds nothing would pass every layout.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutCheck.h"

namespace {

using testing::HasSubstr;

struct Child {
    const wchar_t* kind;
    DWORD style;
    const wchar_t* text;
    int id;
    RECT place;
};

class TestWindow {
  public:
    TestWindow(const wchar_t* title, int width, const std::vector<Child>& children) {
        m_window = CreateWindowExW(0, L"#32770", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   width, 300, nullptr, nullptr, nullptr, nullptr);
        const HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
        for (const Child& c : children) {
            const HWND child = CreateWindowExW(
                0, c.kind, c.text, WS_CHILD | WS_VISIBLE | c.style, c.place.left, c.place.top,
                c.place.right - c.place.left, c.place.bottom - c.place.top, m_window,
                reinterpret_cast<HMENU>(INT_PTR(c.id)), nullptr, nullptr);
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
    }
    ~TestWindow() { DestroyWindow(m_window); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND Window() const { return m_window; }

  private:
    HWND m_window = nullptr;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(LayoutCheck, FindsEachFaultAndPassesWhatIsRight) {
    const TestWindow window(
        L"A window", 400,
        {
            {L"Static", SS_LEFT, L"fits", 11, {10, 10, 110, 30}},
            {L"Static",
             SS_LEFTNOWORDWRAP,
             L"a text far too long for its label",
             12,
             {10, 40, 60, 60}},
            {L"Static",
             SS_LEFT,
             L"wraps onto lines below the label's bottom",
             13,
             {10, 70, 60, 85}},
            {L"Button", BS_PUSHBUTTON, L"A button too narrow", 14, {200, 10, 230, 35}},
            {L"Button", BS_GROUPBOX, L"Group", 15, {120, 100, 380, 200}},
            {L"Static", SS_LEFT, L"inside", 16, {130, 120, 200, 140}},
            {L"Button", BS_PUSHBUTTON, L"A", 17, {300, 150, 340, 175}},
            {L"Button", BS_PUSHBUTTON, L"B", 18, {320, 160, 360, 185}},
            {L"Static", SS_LEFT, L"out", 19, {350, 220, 450, 240}},
            {L"Static",
             SS_LEFT | SS_PATHELLIPSIS,
             L"C:\\a folder\\far too long\\for its label",
             20,
             {10, 220, 60, 240}},
        });
    ASSERT_NE(window.Window(), nullptr);
    const std::string texts = Joined(win32_tests::TextFaults(window.Window()));
    const std::string places = Joined(win32_tests::PlacementFaults(window.Window()));
    EXPECT_THAT(texts, HasSubstr("control 12 \"a text far too long for its label\" is"));
    EXPECT_THAT(texts, HasSubstr("control 13 \"wraps onto lines below the label's bottom\" is"));
    EXPECT_THAT(texts, HasSubstr("control 14 \"A button too narrow\" is"));
    EXPECT_THAT(places, HasSubstr("control 17 \"A\" overlaps control 18 \"B\""));
    EXPECT_THAT(places, HasSubstr("control 19 \"out\" reaches out of the window"));
    for (const char* right :
         {"control 11 ", "control 15 ", "control 16 ", "control 20 ", "title"}) {
        EXPECT_THAT(texts + places, testing::Not(HasSubstr(right))) << texts << places;
    }
    EXPECT_TRUE(win32_tests::FitsScreen(window.Window(), 1366, 768));
    EXPECT_FALSE(win32_tests::FitsScreen(window.Window(), 300, 768));
}

TEST(LayoutCheck, FindsATitleTooLongForItsCaption) {
    const TestWindow window(L"A title far too long for the caption of so narrow a window", 150, {});
    ASSERT_NE(window.Window(), nullptr);
    EXPECT_THAT(Joined(win32_tests::TextFaults(window.Window())), HasSubstr("the title"));
}

}  // namespace
