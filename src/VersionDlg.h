#pragma once
// The date-confirmation dialog (template 129): shows an image's old build date and asks
// whether to go on with the download.

#include <string>

#include "TemplateDialog.h"

class CVersionDlg : public CTemplateDialog {
    Q_OBJECT

  public:
    // Owned by `parent` (the main window), centred over it and modal.
    explicit CVersionDlg(QWidget* parent = nullptr);

    // Runs the dialog: IDOK for OK and Enter; IDCANCEL for Cancel, Escape and the close box.
    int DoModal();

    // OK: the controls back to the member, then the end with IDOK.
    void accept() override;

    std::string m_strDate;  // shown in control 1003

  protected:
    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

  private:
    bool m_bInitialised = false;
};
