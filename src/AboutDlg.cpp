/*
 * Builds the about box from its template and runs it modally, turning Qt's dialog result into IDOK
 * or IDCANCEL.
 */
#include "AboutDlg.h"

#include <QPushButton>

#include "AppIcon.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(AboutDialogTemplate(), parent) {
    setWindowIcon(LoadAppIcon());
    connect(static_cast<QPushButton*>(GetDlgItem(IDOK)), &QPushButton::clicked, this,
            &CAboutDlg::accept);
}

int CAboutDlg::DoModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
