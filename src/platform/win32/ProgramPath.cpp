/*
 * Finds the running executable's full path as UTF-8, growing the buffer until the path fits; empty
 * when the system call fails.
 */
#include <windows.h>

#include "platform/OsHooks.h"
#include "platform/Platform.h"
#include "platform/win32/WideText.h"

namespace platform {

const char os::kPathSeparator = '\\';

std::string ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return std::string();
        // A cut-short path returns the buffer size itself: 260 of 260 means another try with 520.
        if (length < path.size()) {
            path.resize(length);
            return win32::Narrow(path);
        }
        path.resize(path.size() * 2);  // cut short: a long path
    }
}

}  // namespace platform
