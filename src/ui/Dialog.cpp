/*
 * Carries a dialog through its modal run without knowing the toolkit. Attach starts a run,
 * OnInitDialog fills the controls, and OnCommand leads to OnOK or OnCancel, which both finish in
 * EndDialog. A view must be attached before OnInitDialog, which uses it unchecked.
 */
#include "ui/Dialog.h"

#include <string>
#include <vector>

namespace ui {

Dialog::Dialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}

Dialog::~Dialog() = default;

void Dialog::Attach(DialogView* view) {
    // Called while m_view still points at the old window, so that an override can still reach its
    // controls.
    if (view == nullptr && m_view != nullptr) OnDetach();
    m_view = view;
    if (view != nullptr) {
        m_ended = false;
        m_result = 0;
    }
}

bool Dialog::OnInitDialog() {
    for (const TemplateControl& control : m_template.controls) {
        if (control.kind != ControlKind::DropDownList) continue;
        std::vector<std::string> items;
        for (const char* item : control.items) {
            if (item != nullptr) items.emplace_back(item);
        }
        m_view->FillList(control.id, items);
    }
    // Has to follow FillList, which leaves a list without a selection and would undo one set here.
    UpdateData(false);
    return true;
}

void Dialog::OnCommand(int id) {
    if (id == kIdOk) OnOK();
    if (id == kIdCancel) OnCancel();
}

bool Dialog::OnSysCommand(int /*id*/, intptr_t /*param*/) {
    return false;
}

void Dialog::OnOK() {
    // The controls are read before the run ends, while the window is still there.
    UpdateData(true);
    EndDialog(kIdOk);
}

void Dialog::OnCancel() {
    EndDialog(kIdCancel);
}

void Dialog::OnClose() {
    OnCancel();
}

void Dialog::DoDataExchange(bool /*saveAndValidate*/) {}

void Dialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    if (m_view != nullptr) m_view->EndDialog(result);
}

}  // namespace ui
