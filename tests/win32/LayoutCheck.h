#pragma once
// What a person sees wrong in a dialog's layout, found on the real window: a label whose text
// does not fit its control (cut off, or wrapped past its bottom), visible controls that
// overlap (a group box around the controls it holds is no overlap), a title cut off in the
// caption, and a window larger than the screen it is meant for.

#include <windows.h>

#include <string>
#include <vector>

namespace win32_tests {

// One line per fault, naming the control by its id and text; empty when there is none.
// Texts: each visible control's text in its room, and the title in the caption.
std::vector<std::string> TextFaults(HWND dialog);
// Places: visible controls that overlap or reach out of the client area.
std::vector<std::string> PlacementFaults(HWND dialog);
// Whether the whole window, frame included, fits a screen of `width` x `height` pixels.
bool FitsScreen(HWND window, int width, int height);

}  // namespace win32_tests
