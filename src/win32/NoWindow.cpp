#include "win32/NoWindow.h"

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace win32ui {
namespace {

// What Windows says of the error, on one line.
std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring said(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!said.empty() && (said.back() == L'\r' || said.back() == L'\n' || said.back() == L' ')) {
        said.pop_back();
    }
    for (wchar_t& c : said) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    return platform::win32::Narrow(said);
}

bool WriteTo(HANDLE out, const std::wstring& line) {
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        return WriteConsoleW(out, line.data(), DWORD(line.size()), &written, nullptr) != FALSE;
    }
    const std::string bytes = platform::win32::Narrow(line);
    return WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) != FALSE;
}

// The standard error where it goes somewhere; else the console of the program that started
// this one (a window program started from a console gets no handles of it).
void WriteError(const std::wstring& line) {
    if (WriteTo(GetStdHandle(STD_ERROR_HANDLE), line)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    WriteTo(console, line);
    CloseHandle(console);
}

}  // namespace

std::string NoWindowText(DWORD error) {
    std::string text = platform::ApplicationName() +
                       ": 无法创建程序窗口 / cannot make its window (" + "Windows error " +
                       std::to_string(error);
    const std::string said = SystemText(error);
    if (!said.empty()) text += ": " + said;
    return text + "): run it on the desktop of a signed-in user";
}

void EndWithoutWindow(DWORD error) {
    const std::wstring line = platform::win32::Widen(NoWindowText(error) + "\r\n");
    WriteError(line);
    OutputDebugStringW(line.c_str());
    platform::ExitProcess(1);
}

}  // namespace win32ui
