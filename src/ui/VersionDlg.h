#pragma once
// The date-confirmation dialog (template 129): shows an image's old build date and asks
// whether to go on with the download.

#include <string>

#include "ui/Dialog.h"

class CVersionDlg : public ui::Dialog {
  public:
    CVersionDlg();

    // Runs the dialog over `owner` (the main window), centred over it and modal: kIdOk for OK
    // and Enter; kIdCancel for Cancel, Escape and the close box.
    int DoModal(ui::DialogView& owner);

    // The base's initialisation, which shows m_strDate in 1003; then the caption.
    bool OnInitDialog() override;

    std::string m_strDate;  // shown in control 1003

  protected:
    void DoDataExchange(bool saveAndValidate) override;
};
