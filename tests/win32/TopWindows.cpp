/*
 * Polls Win32 from the calling thread to find windows, watch their state, read their texts and
 * icons, and start and end a child program. A handle from WaitForWindow feeds the other helpers,
 * and ChildProgram narrows the same search to its own process id. The waits share one pattern: a
 * GetTickCount64 deadline, a test of the window, then a sleep of kPollMs. MessageBoxText builds on
 * ControlText, which builds on WindowText.
 */
#include "TopWindows.h"

#include "platform/win32/WideText.h"

namespace win32_tests {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr DWORD kPollMs = 10;

struct Search {
    DWORD processId;
    std::wstring title;
    HWND found = nullptr;
};

// TRUE lets EnumWindows go on, FALSE stops it at the first match. The Search lives on the caller's
// stack, which works because EnumWindows makes its callbacks before it returns.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Skipping disabled windows matters when a modal box has the same caption as its owner: the
    // owner is disabled then, so the box is the one found.
    if (owner != search.processId || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
        return TRUE;
    }
    // Without a message: the window's thread may be the one that waits for the caller.
    wchar_t title[512];
    InternalGetWindowText(window, title, 512);
    if (search.title != title) return TRUE;
    search.found = window;
    return FALSE;
}

}  // namespace

HWND WaitForWindow(DWORD processId, const std::string& title, uint32_t boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    // The test comes after the body, so a bound of 0 still gives one look, followed by one sleep.
    do {
        Search search{processId, Widen(title)};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        Sleep(kPollMs);
    } while (GetTickCount64() < end);
    return nullptr;
}

bool WaitUntilActive(HWND window, uint32_t boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (!IsWindowEnabled(window) || GetForegroundWindow() != window) {
        // A destroyed window ends the wait at once instead of using up the bound.
        if (GetTickCount64() >= end || !IsWindow(window)) return false;
        Sleep(kPollMs);
    }
    return true;
}

bool WaitUntilGone(HWND window, uint32_t boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (IsWindow(window)) {
        if (GetTickCount64() >= end) return false;
        Sleep(kPollMs);
    }
    return true;
}

POINT CloseBoxPoint(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    // Half way down the caption: with top 100, frame 3 and caption height 22, y is 100 + 3 + 11 =
    // 114.
    const int y = r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 1; x > (r.left + r.right) / 2; --x) {
        const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
        // The scan runs leftwards, so the first hit is the box's right edge; a quarter of a button
        // width moves the point inside. A hit at 490 with a width of 20 gives 485.
        if (hit == HTCLOSE) return {x - GetSystemMetrics(SM_CXSIZE) / 4, y};
    }
    return {r.right - 1, y};
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(size_t(length) + 1, L'\0');
    // The extra element holds the terminator that GetWindowTextW writes; resizing to the count
    // copied drops it, and also fits a text that got shorter since it was measured.
    text.resize(size_t(GetWindowTextW(window, text.data(), length + 1)));
    return Narrow(text);
}

std::string ControlText(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? WindowText(control) : std::string();
}

std::string MessageBoxText(HWND box) {
    return ControlText(box, 0xFFFF);
}

UINT MessageBoxIcon(HWND box) {
    // Windows numbers the icon control 0x14, Wine 0x440.
    HWND iconControl = GetDlgItem(box, 0x14);
    if (iconControl == nullptr) iconControl = GetDlgItem(box, 0x440);
    if (iconControl == nullptr || !IsWindowVisible(iconControl)) return 0;
    const auto shown = reinterpret_cast<HICON>(SendMessageW(iconControl, STM_GETICON, 0, 0));
    const struct {
        WORD id;
        UINT style;
    } icons[] = {{32515, MB_ICONWARNING},  // IDI_WARNING
                 {32513, MB_ICONERROR},    // IDI_ERROR
                 {32516, MB_ICONINFORMATION},
                 {32514, MB_ICONQUESTION}};
    for (const auto& icon : icons) {
        // With a null module LoadIconW returns shared system icons, so comparing handles is
        // enough. An icon outside the table gives 0, as a hidden one does.
        if (LoadIconW(nullptr, MAKEINTRESOURCEW(icon.id)) == shown) return icon.style;
    }
    return 0;
}

bool SetDisplayDpi(DWORD dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status = RegSetValueExW(key, L"LogPixels", 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

ChildProgram::ChildProgram(const std::string& exePath) {
    // The quotes keep a path with spaces in one piece. The string must be writable, since
    // CreateProcessW may change its command line buffer.
    std::wstring commandLine = L"\"" + Widen(exePath) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &m_process)) {
        // Started() tests hProcess, so a failed start must leave it null.
        m_process = {};
    }
}

ChildProgram::~ChildProgram() {
    if (!Started()) return;
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 255);
        // TerminateProcess only starts the end, so wait for it before letting the handles go.
        WaitForSingleObject(m_process.hProcess, 5000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND ChildProgram::WaitForWindow(const std::string& title, uint32_t boundMs) const {
    // Qualified because the member's name hides the free function.
    return win32_tests::WaitForWindow(m_process.dwProcessId, title, boundMs);
}

std::optional<DWORD> ChildProgram::WaitForExit(uint32_t boundMs) const {
    if (!Started() || WaitForSingleObject(m_process.hProcess, boundMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    // Read only after the process has ended, so a code of 259 (STILL_ACTIVE) would be a real exit
    // code.
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

}  // namespace win32_tests
