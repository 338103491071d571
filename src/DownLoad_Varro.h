#pragma once
// The application object: runs the main window modally and ends the program when it closes.

#include <functional>

class CDownLoad_VarroDlg;

class CDownLoad_VarroApp {
  public:
    // `startSupervisor` goes to the main window, which starts the upgrade with it; `prepare`
    // (optional) sees the window before it is shown (the demo sets its automatic answers).
    explicit CDownLoad_VarroApp(std::function<void()> startSupervisor = {},
                                std::function<void(CDownLoad_VarroDlg&)> prepare = {});

    // Runs the main window until it closes; false: the program ends now.
    bool InitInstance();

    // InitInstance, then the end of the process with exit code 0, without static destructors
    // running under the worker threads that may still be alive.
    [[noreturn]] void Run();

  private:
    std::function<void()> m_startSupervisor;
    std::function<void(CDownLoad_VarroDlg&)> m_prepare;
};
