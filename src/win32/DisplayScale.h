#pragma once
// The display's scale as a window sees it. The program is aware of it (its manifest): the
// dialog manager lays the templates out in dialog units of the scaled font, and the pixel
// positions that the window logic sets, given for 100 % (96 dots per inch), are scaled here.

#include <windows.h>

namespace win32ui {

// The window's dots per inch: per monitor where Windows tells it, else the system's.
UINT DpiOf(HWND window);
// A length in pixels at 96 dots per inch, on the window's display.
int Scaled(HWND window, int pixelsAt96);
// The system metric (SM_CXICON, ...) at the window's scale.
int MetricFor(HWND window, int index);

}  // namespace win32ui
