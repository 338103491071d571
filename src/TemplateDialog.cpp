/*
 * Turns a template into a fixed-size dialog: the constructor converts dialog units to pixels, has
 * the controls created with this window as parent, and indexes them by id for GetDlgItem to
 * search.
 */
#include "TemplateDialog.h"

#include "DialogControls.h"

namespace {

// Caption, system menu and a fixed dialog frame; no context-help button.
constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

}  // namespace

CTemplateDialog::CTemplateDialog(const DialogTemplate& dialog, QWidget* parent)
    : QDialog(parent, kDialogFrame), m_units(DialogFont(dialog.fontFamily, dialog.fontPoints)) {
    setFont(DialogFont(dialog.fontFamily, dialog.fontPoints));
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFixedSize(m_units.ToPixelsX(dialog.width), m_units.ToPixelsY(dialog.height));
    m_controls = CreateTemplateControls(dialog, m_units, this);
    // Control i must come from template entry i, because its id is read from the template by the
    // same index.
    for (size_t i = 0; i < m_controls.size(); ++i) {
        m_controlById.emplace(dialog.controls[i].id, m_controls[i]);  // keeps the first
    }
}

QWidget* CTemplateDialog::GetDlgItem(int id) const {
    const auto found = m_controlById.find(id);
    return found == m_controlById.end() ? nullptr : found->second;
}
