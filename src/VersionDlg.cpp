/*
 * Asks the user a yes-or-no question about an image's date. The caller must set m_strDate before
 * DoModal, because the text goes into its control once, when the dialog is first shown. OK copies
 * the control back into the member before closing; cancelling leaves the member as it was.
 */
#include "VersionDlg.h"

#include <QPushButton>

#include "DialogControls.h"

namespace {
constexpr char kVersionCaption[] = "file version information";
}

CVersionDlg::CVersionDlg(QWidget* parent) : CTemplateDialog(VersionDialogTemplate(), parent) {
    // The cast is unchecked, so the template has to create IDOK and IDCANCEL as push buttons.
    connect(static_cast<QPushButton*>(GetDlgItem(IDOK)), &QPushButton::clicked, this,
            &CVersionDlg::accept);
    connect(static_cast<QPushButton*>(GetDlgItem(IDCANCEL)), &QPushButton::clicked, this,
            &CVersionDlg::reject);
}

int CVersionDlg::DoModal() {
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CVersionDlg::DoDataExchange(bool saveAndValidate) {
    // 1003 is a static text: reading it back gives the member its own text again.
    QWidget* date = GetDlgItem(IDC_VERSION_DATE);
    if (saveAndValidate) {
        m_strDate = GetControlWindowText(date);
    } else {
        SetControlWindowText(date, m_strDate);
    }
}

bool CVersionDlg::OnInitDialog() {
    DoDataExchange(false);
    setWindowTitle(QString::fromUtf8(kVersionCaption));
    return true;
}

void CVersionDlg::showEvent(QShowEvent* event) {
    // Qt can deliver more than one show event to a dialog; the flag keeps later ones from filling
    // the control again.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    CTemplateDialog::showEvent(event);
}

void CVersionDlg::accept() {
    DoDataExchange(true);
    CTemplateDialog::accept();
}
