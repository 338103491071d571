// The console and the standard streams on Windows. On a console, text goes out as UTF-16
// through WriteConsoleW, whatever the console's code page; to a pipe or a file as the UTF-8 it
// is. The console gets escape-sequence processing for the progress line while the tool runs.

#include "upgrade/Console.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/win32/WideText.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace cli {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// The console modes the tool changed, as it found them. The console (and its mode) is shared
// with the shell and every other program on it, so the mode goes back before the process ends.
class ConsoleModes {
  public:
    static ConsoleModes& Instance() {
        static ConsoleModes* modes = new ConsoleModes;  // used up to the process's last moment
        return *modes;
    }

    void EnableEscapes(HANDLE console) {
        std::lock_guard<std::mutex> lock(m_mutex);
        DWORD mode = 0;
        if (!GetConsoleMode(console, &mode) || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
        if (SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            m_found.push_back({console, mode});
        }
    }

    void Restore() {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Found& found : m_found) SetConsoleMode(found.console, found.mode);
        m_found.clear();
    }

  private:
    struct Found {
        HANDLE console;
        DWORD mode;
    };
    std::mutex m_mutex;
    std::vector<Found> m_found;
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class HandleOutput : public TextOutput {
  public:
    explicit HandleOutput(DWORD which)
        : m_handle(GetStdHandle(which)), m_console(IsConsole(m_handle)) {
        if (m_console) ConsoleModes::Instance().EnableEscapes(m_handle);
    }

    bool Write(const std::string& text) override {
        if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE) return false;
        return m_console ? WriteWide(Widen(text)) : WriteBytes(text);
    }
    bool IsTerminal() const override { return m_console; }
    int Columns() const override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!m_console || !GetConsoleScreenBufferInfo(m_handle, &info)) return 0;
        return info.srWindow.Right - info.srWindow.Left + 1;
    }

  private:
    bool WriteWide(const std::wstring& text) {
        size_t done = 0;
        while (done < text.size()) {
            DWORD written = 0;
            DWORD chunk = DWORD(std::min<size_t>(text.size() - done, 8192));
            // A surrogate pair goes in one call.
            const wchar_t last = text[done + chunk - 1];
            if (done + chunk < text.size() && last >= 0xD800 && last <= 0xDBFF) --chunk;
            if (!WriteConsoleW(m_handle, text.data() + done, chunk, &written, nullptr) ||
                written == 0) {
                return false;  // the console has gone
            }
            done += written;
        }
        return true;
    }
    bool WriteBytes(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            DWORD written = 0;
            const DWORD chunk = DWORD(std::min<size_t>(text.size() - done, 1 << 16));
            if (!WriteFile(m_handle, text.data() + done, chunk, &written, nullptr) ||
                written == 0) {
                return false;  // a pipe whose reader has gone
            }
            done += written;
        }
        return true;
    }

    const HANDLE m_handle;
    const bool m_console;
};

// What the console gave beyond the line asked for, kept for the next call.
std::wstring g_pendingInput;

bool ReadConsoleLine(HANDLE input, std::string& line) {
    for (;;) {
        const size_t end = g_pendingInput.find(L'\n');
        if (end != std::wstring::npos) {
            std::wstring text = g_pendingInput.substr(0, end);
            g_pendingInput.erase(0, end + 1);
            if (!text.empty() && text.back() == L'\r') text.pop_back();
            line = Narrow(text);
            return true;
        }
        wchar_t buffer[256];
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, DWORD(std::size(buffer)), &read, nullptr)) {
            if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // Ctrl-C while reading
            return false;
        }
        if (read == 0) continue;  // Ctrl-C on some versions of the console
        g_pendingInput.append(buffer, read);
    }
}

bool ReadByteLine(HANDLE input, std::string& line) {
    for (;;) {
        char c = 0;
        DWORD read = 0;
        if (!ReadFile(input, &c, 1, &read, nullptr) || read == 0) return false;
        if (c == '\n') return true;
        if (c != '\r') line += c;
    }
}

}  // namespace

TextOutput& StandardOutput() {
    static HandleOutput out(STD_OUTPUT_HANDLE);
    return out;
}

TextOutput& StandardError() {
    static HandleOutput err(STD_ERROR_HANDLE);
    return err;
}

bool InputIsTerminal() {
    return IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool ReadInputLine(std::string& line) {
    line.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
    return IsConsole(input) ? ReadConsoleLine(input, line) : ReadByteLine(input, line);
}

void RestoreTerminal() {
    ConsoleModes::Instance().Restore();
}

std::string TimeStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    return stamp;
}

}  // namespace cli
