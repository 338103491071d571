#pragma once
// The about box (template 100): the program's icon, name and version, and an OK button.

#include "TemplateDialog.h"

class CAboutDlg : public CTemplateDialog {
    Q_OBJECT

  public:
    // Owned by `parent` (the main window), centred over it and modal.
    explicit CAboutDlg(QWidget* parent = nullptr);

    // OK, Enter, Escape and the close box end it; the result means nothing.
    int DoModal();
};
