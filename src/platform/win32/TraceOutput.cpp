#include <windows.h>

#include <mutex>

#include "platform/OsHooks.h"
#include "platform/win32/WideText.h"

namespace platform::os {

// The debugger's trace output, and stderr too when there is one (a console, a file or a pipe),
// so that a run's story can be captured as on Linux. A windowed program has no stderr.
void WriteTraceLine(const std::string& line) {
    static std::mutex mutex;
    const std::wstring wide = win32::Widen(line + "\r\n");
    std::lock_guard<std::mutex> lock(mutex);
    OutputDebugStringW(wide.c_str());
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    const DWORD type = GetFileType(error);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
        const std::string bytes = line + "\r\n";
        WriteFile(error, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
}

}  // namespace platform::os
