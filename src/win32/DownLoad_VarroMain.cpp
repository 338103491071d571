// The program's entry on Windows: the one application object on the Win32 front end, run on
// the process's first thread. The program takes no options.

#include <windows.h>

#include <commctrl.h>

#include "control/Supervisor.h"
#include "ui/DownLoad_Varro.h"
#include "win32/Win32MainWindow.h"

namespace {
win32ui::Win32FrontEnd theFrontEnd;
}  // namespace

CDownLoad_VarroApp theApp(theFrontEnd, StartSupervisor);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    theApp.Run();
}
