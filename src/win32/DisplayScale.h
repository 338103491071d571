#pragma once
// The display's scale as a window sees it. The program is aware of it (its manifest). The
// dialog manager lays a template out in dialog units of the font at the display's scale, whose
// height does not grow in step with the scale (WenQuanYi's 10 points are 15 pixels high at
// 100 %, 24 at 150 %): the controls it places would outgrow the window whose size the logic
// gives in pixels. So every length is taken at 100 % (96 dots per inch) and scaled here: the
// template's dialog units in the base units of its font at 100 %, and the logic's pixels.

#include <windows.h>

#include "ui/DialogTemplates.h"

namespace win32ui {

// The window's dots per inch: per monitor where Windows tells it, else the system's.
UINT DpiOf(HWND window);
// A length in pixels at 96 dots per inch, on the window's display.
int Scaled(HWND window, int pixelsAt96);
// A rectangle in pixels at 96 dots per inch, on the window's display: its edges scaled, so
// that rectangles that meet at 100 % meet at every scale.
RECT ScaledRect(HWND window, const RECT& pixelsAt96);
// The dialog manager's base units (average Latin letter width, font height) of the template's
// font at 96 dots per inch.
SIZE BaseUnitsAt96(const ui::DialogTemplate& dialog);
// A rectangle of dialog units in pixels at 96 dots per inch.
RECT UnitsAt96(const ui::UnitRect& units, SIZE base);
// Places the template's controls, and sizes the client area, at the window's scale of their
// places at 100 %. `dialog` is a window just made from `templ` by the dialog manager.
void LayOutAtScale(HWND dialog, const ui::DialogTemplate& templ);
// The system metric (SM_CXICON, ...) at the window's scale.
int MetricFor(HWND window, int index);

}  // namespace win32ui
