#pragma once
// A dialog built from one of the program's templates: its font, caption, size in dialog units
// and controls, each reachable by its id.

#include <QDialog>
#include <map>
#include <vector>

#include "DialogTemplates.h"
#include "DialogUnits.h"

class CTemplateDialog : public QDialog {
    Q_OBJECT

  public:
    CTemplateDialog(const DialogTemplate& dialog, QWidget* parent);

    // The control with this id; the first one for IDC_STATIC. Null when there is none.
    QWidget* GetDlgItem(int id) const;
    // Every control in template order.
    const std::vector<QWidget*>& Controls() const { return m_controls; }
    const DialogUnits& Units() const { return m_units; }

  private:
    DialogUnits m_units;
    std::vector<QWidget*> m_controls;
    std::map<int, QWidget*> m_controlById;
};
