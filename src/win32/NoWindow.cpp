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

void WriteError(const std::wstring& line) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, line.data(), DWORD(line.size()), &written, nullptr);
    } else {
        const std::string bytes = platform::win32::Narrow(line);
        WriteFile(err, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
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
