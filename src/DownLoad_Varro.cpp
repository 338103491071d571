/*
 * Passes the supervisor callback to a new main window, lets the optional hook adjust it, runs it
 * and then ends the process.
 */
#include "DownLoad_Varro.h"

#include <memory>

#include "DownLoad_VarroDlg.h"
#include "platform/Platform.h"

CDownLoad_VarroApp::CDownLoad_VarroApp(std::function<void()> startSupervisor,
                                       std::function<void(CDownLoad_VarroDlg&)> prepare)
    : m_startSupervisor(std::move(startSupervisor)), m_prepare(std::move(prepare)) {}

bool CDownLoad_VarroApp::InitInstance() {
    // No parent: the window is the application's main window.
    auto dialog = std::make_unique<CDownLoad_VarroDlg>(m_startSupervisor);
    if (m_prepare) m_prepare(*dialog);
    dialog->DoModal();  // the result means nothing
    // Destroys the window, which detaches its port from the workers, before Run ends the process.
    dialog.reset();
    return false;
}

void CDownLoad_VarroApp::Run() {
    InitInstance();
    platform::ExitProcess(0);
}
