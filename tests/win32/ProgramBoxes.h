#pragma once
// A program's boxes as a person meets them: each message box or date dialog that the program
// shows, read off the screen and answered with keys, until the program ends.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TopWindows.h"

namespace win32_tests {

struct Box {
    std::string caption;
    std::string text;  // a message box's text, or the date shown in the date dialog
    friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& os, const Box& box);

// A box of the program: a visible, enabled dialog window of its process that is not the main
// window or the station window; null when there is none.
HWND FindBox(DWORD processId);
// The same, waited for at most `boundMs` in real time (another thread or program shows it).
HWND WaitForBox(DWORD processId, uint32_t boundMs = 20000);

struct BoxRun {
    std::vector<Box> boxes;
    std::optional<DWORD> exitCode;  // none when the program did not end within the bound
};

// The keys that answer a box; Return when `answer` is empty.
using BoxAnswer = std::function<std::vector<std::string>(const Box& box)>;

// Runs `program` to its end, at most `boundMs`, answering each box as it comes.
BoxRun AnswerBoxesUntilExit(const ChildProgram& program, const BoxAnswer& answer = {},
                            uint32_t boundMs = 60000);

}  // namespace win32_tests
