// The station program's entry: the station whose cards are each upgraded by the command line
// beside this program, in a child of its own, and the station window over it. The log goes to
// the program's folder (the user's home folder where an installed program's folder does not
// take it) unless the user chooses another.

#include "platform/Files.h"
#include "platform/Platform.h"
#include "qt/QtStart.h"
#include "qt/QtStationWindow.h"
#include "station/WindowStation.h"
#include "ui/StationDlg.h"
#include "ui/StationFacts.h"

// The program takes no options: Qt is given the program's name only.
int main(int, char* argv[]) {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = StartQtApplication(qtArgc, qtArgv);
    const std::string folder = platform::ProgramDir();
    station::WindowStationSetup setup;
    setup.program = folder + platform::PathSeparator() + "kr9300e-upgrade";
    station::WindowStation station(std::move(setup));
    ui::ShowDataFolder(station.Model());
    CStationDlg dialog(station, folder, platform::UserDocumentsFolder());
    QtStationWindow window(dialog);
    window.RunModal();
    return 0;
}
