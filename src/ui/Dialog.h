#pragma once
// What the dialogs of the program take from their base: a template, the exchange of data
// between members and controls, and the ends of a modal run. The front end creates the
// window from the template, attaches it, calls OnInitDialog as the modal run starts, and
// OnCommand and OnSysCommand as the user acts; the dialog reaches the window only through its
// DialogView.

#include <cstdint>

#include "ui/DialogTemplates.h"
#include "ui/DialogView.h"

namespace ui {

class Dialog {
  public:
    explicit Dialog(const DialogTemplate& dialogTemplate);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& Template() const { return m_template; }

    // The dialog's window, from its creation until it goes (null). A new window starts a new
    // modal run.
    void Attach(DialogView* view);
    DialogView* View() const { return m_view; }

    // The base's initialisation: the drop-down lists get their items from the template, then
    // the members go to the controls. True: the first control that takes the focus gets it.
    virtual bool OnInitDialog();
    // A button's command: kIdOk runs OnOK, kIdCancel OnCancel, others nothing.
    virtual void OnCommand(int id);
    // A command of the window's system menu; false leaves it to the front end's own handling
    // (move, minimise, close and the rest).
    virtual bool OnSysCommand(int id, intptr_t param);
    // OK and Enter: the controls go to the members, then the run ends with kIdOk.
    virtual void OnOK();
    // Cancel and Escape: the run ends with kIdCancel.
    virtual void OnCancel();
    // The close box (and whatever else asks the window to close): as Cancel.
    virtual void OnClose();

    // Whether the current run has ended, and with what.
    bool HasEnded() const { return m_ended; }
    int Result() const { return m_result; }

  protected:
    // Exchanges the members with the controls: to the members when `saveAndValidate`.
    virtual void DoDataExchange(bool saveAndValidate);
    void UpdateData(bool saveAndValidate) { DoDataExchange(saveAndValidate); }
    void EndDialog(int result);
    // The window is going: what was bound to its controls lets them go.
    virtual void OnDetach() {}

  private:
    const DialogTemplate& m_template;
    DialogView* m_view = nullptr;
    bool m_ended = false;
    int m_result = 0;
};

}  // namespace ui
