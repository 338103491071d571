// The program's entry: the one application object, then the Qt application that runs it.

#include "DownLoad_Varro.h"
#include "QtStart.h"
#include "control/RunHeader.h"
#include "control/Supervisor.h"

CDownLoad_VarroApp theApp(StartSupervisor);

// The program takes no options: Qt is given the program's name only.
int main(int, char* argv[]) {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = StartQtApplication(qtArgc, qtArgv);
    TraceRunHeader();
    theApp.Run();
}
