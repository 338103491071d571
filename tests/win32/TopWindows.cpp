/*
 * Finds, reads and probes windows that belong to other threads or processes, and starts child
 * programs whose output is caught in a temporary file. The waits poll against a GetTickCount64
 * deadline and look at least once, so a bound of 0 is a plain check. Window searches pass a struct
 * through the enumeration's LPARAM and stop at the first match. RunForOutput ties the process half
 * together: OutputFile supplies an inheritable handle, ChildProgram runs with it, and FileText
 * reads the result back.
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

// Returning TRUE goes on to the next window and FALSE ends the enumeration. Disabled windows are
// passed over, so a window that is disabled while its modal box is up is not found.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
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
        // The IsWindow check ends the wait early when the window is destroyed, as it could then
        // never become active.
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

// Takes a height in the middle of the caption and walks left from the right edge, one pixel at a
// time, to the window's middle. The first HTCLOSE is the box's right edge, so the point moves a
// quarter of SM_CXSIZE further in: 9 pixels when that metric is 36. With no hit it returns the
// right edge itself.
POINT CloseBoxPoint(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    const int y = r.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 1; x > (r.left + r.right) / 2; --x) {
        const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
        if (hit == HTCLOSE) return {x - GetSystemMetrics(SM_CXSIZE) / 4, y};
    }
    return {r.right - 1, y};
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(size_t(length) + 1, L'\0');
    // The buffer has room for the terminating null, and the resize keeps only what was copied: a
    // text of 4 characters uses 5 and is cut back to 4. This also holds if the text got shorter
    // between the two calls.
    text.resize(size_t(GetWindowTextW(window, text.data(), length + 1)));
    return Narrow(text);
}

// A missing control gives an empty string, just as a control without text does.
std::string ControlText(HWND dialog, int id) {
    const HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? WindowText(control) : std::string();
}

HWND FirstVisibleChild(HWND window, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found = nullptr;
    } search{className};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM param) {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t kind[64] = {};
            GetClassNameW(child, kind, 64);
            // Window class names are compared without regard to case, as Windows itself treats
            // them.
            if (lstrcmpiW(kind, s.className) != 0 || !IsWindowVisible(child)) return TRUE;
            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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
        // With a null instance LoadIconW returns the shared system icon, so comparing handles is
        // enough; an icon of the program's own matches none and gives 0.
        if (LoadIconW(nullptr, MAKEINTRESOURCEW(icon.id)) == shown) return icon.style;
    }
    return 0;
}

// The value is stored for the user and outlasts this process, so a caller that changes the scale
// has to set it back.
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

ChildProgram::ChildProgram(const std::string& exePath, const std::vector<std::string>& args,
                           HANDLE output) {
    // Each argument quoted: the tests' arguments hold no quotes of their own.
    std::wstring commandLine = L"\"" + Widen(exePath) + L"\"";
    for (const std::string& arg : args) commandLine += L" \"" + Widen(arg) + L"\"";
    // The program's own folder, as Explorer and a command prompt in that folder give it.
    const std::wstring exe = Widen(exePath);
    // exePath needs a folder part: "C:\t\a.exe" gives "C:\t", but without a separator the whole
    // name would be taken as the folder.
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const bool redirected = output != nullptr && output != INVALID_HANDLE_VALUE;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = redirected ? output : nullptr;
        startup.hStdError = redirected ? output : nullptr;
    }
    // CreateProcessW may write into the command line, hence the mutable buffer. Handles are
    // inherited only when there is a real output handle to pass on.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, redirected, 0, nullptr,
                        folder.c_str(), &startup, &m_process)) {
        // Read before any other call can replace the error; the cleared m_process then makes
        // Started() false, so the destructor closes nothing.
        m_startError = GetLastError();
        m_process = {};
    }
}

ChildProgram::~ChildProgram() {
    if (!Started()) return;
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 255);
        // TerminateProcess returns before the process is gone, so this gives it up to 5 seconds to
        // end.
        WaitForSingleObject(m_process.hProcess, 5000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND ChildProgram::WaitForWindow(const std::string& title, uint32_t boundMs) const {
    return win32_tests::WaitForWindow(m_process.dwProcessId, title, boundMs);
}

std::optional<DWORD> ChildProgram::WaitForExit(uint32_t boundMs) const {
    if (!Started() || WaitForSingleObject(m_process.hProcess, boundMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

OutputFile::OutputFile() {
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"out", 0, name) == 0) {
        return;
    }
    // GetTempFileNameW has already created the file, so the path is kept before the open: the
    // destructor then deletes the file even if the open fails.
    m_path = name;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    m_handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

OutputFile::~OutputFile() {
    // Closed first, because the handle was opened without FILE_SHARE_DELETE and the deletion would
    // fail while it is open.
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    if (!m_path.empty()) DeleteFileW(m_path.c_str());
}

std::string FileText(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    // A successful read of 0 bytes marks the end: 10000 bytes arrive as 4096, 4096 and 1808, then
    // 0.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

std::string OutputFile::Text() const {
    return FileText(m_path);
}

ProgramOutput RunForOutput(const std::string& exePath, const std::vector<std::string>& args,
                           uint32_t boundMs) {
    OutputFile file;
    ProgramOutput result;
    {
        // The inner scope ends the program, by force if it outran the bound, before the file is
        // read, so it can add nothing more to the output. The exit code is also empty when the
        // program did not start.
        ChildProgram program(exePath, args, file.Handle());
        result.exitCode = program.WaitForExit(boundMs);
    }
    result.output = file.Text();
    return result;
}

}  // namespace win32_tests
