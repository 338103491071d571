// The program's entry: the one application object on the Qt front end, then the Qt
// application that runs it.

#include "control/RunHeader.h"
#include "control/Supervisor.h"
#include "qt/QtMainWindow.h"
#include "qt/QtStart.h"
#include "ui/DownLoad_Varro.h"

QtFrontEnd theFrontEnd;
CDownLoad_VarroApp theApp(theFrontEnd, StartSupervisor);

// The program takes no options: Qt is given the program's name only.
int main(int, char* argv[]) {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = StartQtApplication(qtArgc, qtArgv);
    TraceRunHeader();
    theApp.Run();
}
