#pragma once
// The label that shows the image's path. A path from an ordinary unzipped folder is wider than
// the label: it shows the whole file name and as much of the folder as fits, with "..." where
// the middle of the folder was, and the whole path as its tool tip. Its text, what the window
// logic reads back, stays the whole path.

#include <windows.h>

namespace win32ui {

// Makes `label` (a static control of the dialog) such a label, from now on.
void MakePathLabel(HWND label);

}  // namespace win32ui
