// The program's entry: the one application object, then the Qt application that runs it.

#include <QApplication>

#include "DownLoad_Varro.h"
#include "control/Supervisor.h"

CDownLoad_VarroApp theApp(StartSupervisor);

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    theApp.Run();
}
