/*
 * Finds a process's dialog boxes among the top-level windows and answers them with keys until the
 * process ends. AnswerBoxesUntilExit polls in turn for the exit code and for a box, records the
 * box's caption and text, presses the keys and waits for the box to go before it looks again.
 * Without a screen or a started program it returns an empty run.
 */
#include "ProgramBoxes.h"

#include "ScreenHost.h"
#include "ui/DialogTemplates.h"
#include "ui/DownLoad_VarroDlg.h"
#include "ui/StationDlg.h"

namespace win32_tests {

std::ostream& operator<<(std::ostream& os, const Box& box) {
    return os << "[" << box.caption << "] " << box.text;
}

HWND FindBox(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found = nullptr;
    } search{processId};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // A class name longer than 15 characters is cut short here, which still cannot equal
            // the six-character one sought.
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (owner != s.processId || std::wstring(className) != L"#32770" ||
                !IsWindowVisible(window) || !IsWindowEnabled(window) ||
                WindowText(window) == kMainWindowTitle ||
                WindowText(window) == kStationWindowTitle) {
                return TRUE;
            }
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForBox(DWORD processId, uint32_t boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    for (;;) {
        if (const HWND box = FindBox(processId)) return box;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(10);
    }
}

BoxRun AnswerBoxesUntilExit(const ChildProgram& program, const BoxAnswer& answer,
                            uint32_t boundMs) {
    BoxRun run;
    ScreenHost* screen = ScreenHost::Get();
    if (screen == nullptr || !program.Started()) return run;
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (GetTickCount64() < end) {
        // The condition tests whether a code is present, not its value, so exit code 0 also ends
        // the loop.
        if ((run.exitCode = program.WaitForExit(0))) return run;
        const HWND box = FindBox(program.ProcessId());
        if (box == nullptr) {
            Sleep(20);
            continue;
        }
        std::string text = MessageBoxText(box);
        if (text.empty()) text = ControlText(box, IDC_VERSION_DATE);
        run.boxes.push_back({WindowText(box), text});
        screen->Press(box, answer ? answer(run.boxes.back()) : std::vector<std::string>{"Return"});
        // Without this wait the next pass could find the same box still closing and record it
        // twice.
        WaitUntilGone(box, 5000);
    }
    return run;
}

}  // namespace win32_tests
