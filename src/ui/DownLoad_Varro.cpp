#include "ui/DownLoad_Varro.h"

#include <memory>

#include "platform/Platform.h"
#include "ui/DownLoad_VarroDlg.h"

CDownLoad_VarroApp::CDownLoad_VarroApp(ui::FrontEnd& frontEnd,
                                       std::function<void()> startSupervisor)
    : m_frontEnd(frontEnd), m_startSupervisor(std::move(startSupervisor)) {}

bool CDownLoad_VarroApp::InitInstance() {
    // No parent: the window is the application's main window while it exists.
    auto dialog = std::make_unique<CDownLoad_VarroDlg>(m_startSupervisor);
    dialog->DoModal(m_frontEnd);  // the result means nothing
    dialog.reset();
    return false;
}

void CDownLoad_VarroApp::Run() {
    InitInstance();
    platform::ExitProcess(0);
}
