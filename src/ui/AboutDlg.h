#pragma once
// The about box (template 100): the program's icon, name and version, and an OK button.

#include "ui/Dialog.h"

class CAboutDlg : public ui::Dialog {
  public:
    CAboutDlg();

    // Runs the box over `owner` (the main window), centred over it and modal. OK, Enter,
    // Escape and the close box end it; the result means nothing.
    int DoModal(ui::DialogView& owner);
};
