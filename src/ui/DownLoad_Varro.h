#pragma once
// The application object: runs the main window modally and ends the program when it closes.

#include <functional>

#include "ui/DialogView.h"

class CDownLoad_VarroApp {
  public:
    // `frontEnd` runs the window; `startSupervisor` goes to the main window, which starts the
    // upgrade with it as the last step of its initialisation.
    explicit CDownLoad_VarroApp(ui::FrontEnd& frontEnd, std::function<void()> startSupervisor = {});

    // Runs the main window until it closes; false: the program ends now.
    bool InitInstance();

    // InitInstance, then the end of the process with exit code 0, without static destructors
    // running under the worker threads that may still be alive.
    [[noreturn]] void Run();

  private:
    ui::FrontEnd& m_frontEnd;
    std::function<void()> m_startSupervisor;
};
