#pragma once
// Top-level windows as a person sees them: found by title in a process (this one or a program
// that a test started), their texts, and message boxes with their text and icon.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32_tests {

// The first visible, enabled top-level window of the process with this title (UTF-8), waited
// for at most `boundMs`; null when none came. Waits in real time: the window belongs to
// another thread or process, and no clock of ours tells when it comes.
HWND WaitForWindow(DWORD processId, const std::string& title, uint32_t boundMs = 20000);
// Until `window` is enabled and the foreground window, at most `boundMs`.
bool WaitUntilActive(HWND window, uint32_t boundMs = 20000);
// Until `window` is gone, at most `boundMs`; false when it stays.
bool WaitUntilGone(HWND window, uint32_t boundMs = 20000);

// The point of the window's close box (found by the window's own hit test), for a click.
POINT CloseBoxPoint(HWND window);

std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int id);
// The first visible child (at any depth) of `window` of the window class `className`: the
// name box ("Edit") of a file dialog, say; null when there is none.
HWND FirstVisibleChild(HWND window, const wchar_t* className);
// A message box's text (its static control 0xFFFF).
std::string MessageBoxText(HWND box);
// The icon of a message box: MB_ICONWARNING, MB_ICONERROR, ... or 0 for none, read from the
// box's icon control against the system's icons.
UINT MessageBoxIcon(HWND box);

// The display scale in dots per inch (96 is 100 %, 144 is 150 %, 192 is 200 %) for the programs
// started from now on: Wine reads it from the registry as each program starts.
bool SetDisplayDpi(DWORD dpi);

// A Windows program started by a test, with its folder as the working folder; killed when the
// object goes, if it still runs. With `output`, an inheritable handle, its stdout and stderr go
// there, as a command prompt's "> file 2>&1" would give them; with INVALID_HANDLE_VALUE it has
// no standard handles at all, as when Explorer starts it.
class ChildProgram {
  public:
    explicit ChildProgram(const std::string& exePath, const std::vector<std::string>& args = {},
                          HANDLE output = nullptr);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    // Why it did not start: CreateProcess's error, for the test's failure message.
    std::string StartError() const { return "CreateProcess error " + std::to_string(m_startError); }
    DWORD ProcessId() const { return m_process.dwProcessId; }
    HWND WaitForWindow(const std::string& title, uint32_t boundMs = 20000) const;
    // The exit code once it has ended, waiting at most `boundMs`; nothing when it still runs.
    std::optional<DWORD> WaitForExit(uint32_t boundMs = 20000) const;

  private:
    PROCESS_INFORMATION m_process{};
    DWORD m_startError = 0;
};

// What a program wrote on stdout and stderr, and its exit code: none when it did not end
// within `boundMs`.
struct ProgramOutput {
    std::optional<DWORD> exitCode;
    std::string output;
};
ProgramOutput RunForOutput(const std::string& exePath, const std::vector<std::string>& args,
                           uint32_t boundMs = 60000);

// A file in a temporary folder of its own, which goes with the object; `Handle()` is open for
// writing and inherited by child programs.
// A whole file's bytes, read while others may still write it; empty when it cannot be opened.
std::string FileText(const std::wstring& path);

class OutputFile {
  public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    HANDLE Handle() const { return m_handle; }
    std::string Text() const;  // what has been written so far

  private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace win32_tests
