#include "demo/Win32Tell.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace demo {
namespace {

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Into a file or pipe the standard handle names, as UTF-8; false when there is none.
bool WriteToRedirected(DWORD which, const std::string& text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return false;
    DWORD written = 0;
    return WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) != 0;
}

// Onto the console of the program that started this one (a command prompt); false when it
// has none, as when the demo is started from Explorer.
bool WriteToParentConsole(const std::string& text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    bool written = false;
    if (console != INVALID_HANDLE_VALUE) {
        const std::wstring wide = platform::win32::Widen(text);
        DWORD count = 0;
        written = WriteConsoleW(console, wide.data(), DWORD(wide.size()), &count, nullptr) != 0;
        CloseHandle(console);
    }
    FreeConsole();
    return written;
}

// A text for the person who started the demo: on the output it was given, on the console it
// was started from, or else in a message box.
}  // namespace

void Tell(const std::string& title, const std::string& text, bool isError) {
    const std::string lines = WithCrLf(text);
    if (WriteToRedirected(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, lines)) return;
    if (WriteToParentConsole(lines)) return;
    MessageBoxW(nullptr, platform::win32::Widen(lines).c_str(),
                platform::win32::Widen(title).c_str(),
                MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

int TellDemoFailed(const std::string& demoName, const std::string& why) {
    Tell(demoName, demoName + ": " + why + "\n", true);
    return 2;
}

}  // namespace demo
