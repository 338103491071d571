// The folder chooser under Wine, both of its dialogs, driven from the keyboard as a person
// drives them: Enter takes the folder (a name with a space and Chinese in it) that the tree
// opened on or whose path was typed into the Explorer dialog's name box, Escape cancels.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

#include "ProgramBoxes.h"
#include "ScreenHost.h"
#include "TopWindows.h"
#include "platform/win32/WideText.h"
#include "support/TempDir.h"
#include "win32/FolderChoice.h"

namespace {

using platform::win32::Widen;
using win32ui::FolderChooser;

// What the thread has on the screen, for a failure message.
std::string ThreadWindows(DWORD thread) {
    std::string said;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM out) {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            *reinterpret_cast<std::string*>(out) +=
                " [" + platform::win32::Narrow(name) + " \"" + win32_tests::WindowText(window) +
                "\"" + (IsWindowVisible(window) ? " visible" : "") +
                (IsWindowEnabled(window) ? " enabled" : "") + "]";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&said));
    return said.empty() ? " none" : said;
}

// Windows' own spelling of a path, for comparing two spellings of one folder.
std::wstring LongPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr));
    std::wstring spelt(32768, L'\0');
    spelt.resize(GetLongPathNameW(full.c_str(), spelt.data(), DWORD(spelt.size())));
    while (spelt.size() > 3 && spelt.back() == L'\\') spelt.pop_back();
    CharUpperBuffW(spelt.data(), DWORD(spelt.size()));
    return spelt;
}

std::wstring ItemText(HWND tree, HTREEITEM handle) {
    TVITEMW item{};
    wchar_t text[MAX_PATH] = {};
    item.mask = TVIF_TEXT;
    item.hItem = handle;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (handle == nullptr || !SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&item))) return {};
    return text;
}

HTREEITEM Selected(HWND tree) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The selected item and the branches above it as the tree shows them, for a failure message.
std::string SelectedBranch(HWND tree) {
    std::wstring said;
    for (HTREEITEM item = Selected(tree); item != nullptr;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, LPARAM(item)))) {
        said = L"\\" + ItemText(tree, item) + said;
    }
    return said.empty() ? "nothing" : platform::win32::Narrow(said);
}

// Until the tree shows `name` selected, at most 20 s: the tree opens the start folder's
// branches as it comes up. What the tree shows then goes to `shown`.
bool WaitForSelection(HWND dialog, const std::wstring& name, std::string& shown) {
    const ULONGLONG end = GetTickCount64() + 20000;
    for (;;) {
        const HWND tree = win32_tests::FirstVisibleChild(dialog, WC_TREEVIEWW);
        if (tree != nullptr && ItemText(tree, Selected(tree)) == name) return true;
        if (GetTickCount64() >= end) {
            shown = tree == nullptr ? "no tree" : SelectedBranch(tree);
            return false;
        }
        Sleep(10);
    }
}

// A test that fails half-way leaves the chooser open, and the chooser's future would wait for
// it for ever: this cancels whatever dialog the thread still shows, so the failure is told.
class CancelsWhatIsLeft {
  public:
    CancelsWhatIsLeft(DWORD thread, const std::future<std::optional<std::string>>& choice)
        : m_thread(thread), m_choice(choice) {}
    ~CancelsWhatIsLeft() {
        while (m_choice.valid() &&
               m_choice.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
            EnumThreadWindows(
                m_thread,
                [](HWND window, LPARAM) {
                    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    return TRUE;
                },
                0);
        }
    }
    CancelsWhatIsLeft(const CancelsWhatIsLeft&) = delete;
    CancelsWhatIsLeft& operator=(const CancelsWhatIsLeft&) = delete;

  private:
    DWORD m_thread;
    const std::future<std::optional<std::string>>& m_choice;
};

struct ChooserCase {
    FolderChooser chooser;
    const char* key;
    bool chosen;
    const char* name;
};

void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderChoice : public testing::TestWithParam<ChooserCase> {};

TEST_P(FolderChoice, EnterTakesTheStartFolderAndEscapeCancels) {
    const ChooserCase& c = GetParam();
    win32_tests::ScreenHost* screen = win32_tests::ScreenHost::Get();
    ASSERT_NE(screen, nullptr);
    // Not in the temporary folder: Wine's tree finds each folder on the way by its name and
    // its time of change, and the temporary folder changes whenever another program of the
    // prefix makes or removes a file there.
    const TempDir temp("C:\\");
    const std::string start = temp.Path() + "\\数据 文件夹";
    ASSERT_TRUE(CreateDirectoryW(Widen(start).c_str(), nullptr));

    std::promise<DWORD> started;
    std::future<std::optional<std::string>> choice =
        std::async(std::launch::async, [&started, &start, chooser = c.chooser] {
            started.set_value(GetCurrentThreadId());
            return win32ui::ChooseFolder(nullptr, "选择数据文件夹", start, chooser);
        });
    const DWORD thread = started.get_future().get();
    const CancelsWhatIsLeft cancel(thread, choice);
    // The dialog box, not the tree's tooltip, which is a top-level window of the thread too.
    const HWND dialog = win32_tests::WaitForBox(GetCurrentProcessId());
    ASSERT_NE(dialog, nullptr) << "the thread's windows:" << ThreadWindows(thread);
    if (c.chooser == FolderChooser::Explorer) {
        // Typed: Wine's dialog takes no folder from an empty name.
        const HWND name = win32_tests::FirstVisibleChild(dialog, L"Edit");
        ASSERT_NE(name, nullptr);
        SetWindowTextW(name, Widen(start).c_str());
    } else {
        std::string shown;
        ASSERT_TRUE(WaitForSelection(dialog, L"数据 文件夹", shown))
            << "the tree did not open on it, but on " << shown;
    }
    ASSERT_TRUE(screen->Press(dialog, {c.key}));
    ASSERT_EQ(choice.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::optional<std::string> chosen = choice.get();
    ASSERT_EQ(chosen.has_value(), c.chosen);
    if (c.chosen) {
        EXPECT_EQ(LongPath(Widen(*chosen)), LongPath(Widen(start))) << *chosen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choosers, FolderChoice,
    testing::Values(ChooserCase{FolderChooser::Explorer, "Return", true, "ExplorerEnter"},
                    ChooserCase{FolderChooser::Explorer, "Escape", false, "ExplorerEscape"},
                    ChooserCase{FolderChooser::Tree, "Return", true, "TreeEnter"},
                    ChooserCase{FolderChooser::Tree, "Escape", false, "TreeEscape"}),
    [](const testing::TestParamInfo<ChooserCase>& info) { return std::string(info.param.name); });

}  // namespace
