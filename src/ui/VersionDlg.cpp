#include "ui/VersionDlg.h"

namespace {
constexpr char kVersionCaption[] = "file version information";
}

CVersionDlg::CVersionDlg() : ui::Dialog(ui::VersionDialogTemplate()) {}

int CVersionDlg::DoModal(ui::DialogView& owner) {
    return owner.RunVersionDialog(*this);
}

bool CVersionDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    View()->SetTitle(kVersionCaption);
    return true;
}

void CVersionDlg::DoDataExchange(bool saveAndValidate) {
    // 1003 is a static text: reading it back gives the member its own text again.
    if (saveAndValidate) {
        m_strDate = View()->GetItemText(IDC_VERSION_DATE);
    } else {
        View()->SetItemText(IDC_VERSION_DATE, m_strDate);
    }
}
