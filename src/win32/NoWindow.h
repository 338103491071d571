#pragma once
// The end of the program when its window cannot be made (no desktop to show it on, or the
// system refused it): one line on the standard error, where it goes somewhere, and to the
// debugger's output, then exit code 1, as the Linux program ends without a display.

#include <windows.h>

#include <string>

namespace win32ui {

// The line, for `error` (GetLastError() of the failed call).
std::string NoWindowText(DWORD error);
[[noreturn]] void EndWithoutWindow(DWORD error);

}  // namespace win32ui
