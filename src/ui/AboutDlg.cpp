/*
 * Ties the about template to the common dialog base and leaves the modal run to the owner's
 * window.
 */
#include "ui/AboutDlg.h"

CAboutDlg::CAboutDlg() : ui::Dialog(ui::AboutDialogTemplate()) {}

int CAboutDlg::DoModal(ui::DialogView& owner) {
    return owner.RunAboutDialog(*this);
}
