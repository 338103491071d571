// DownLoad_Varro_station.exe: the station window over the station, run on the process's first
// thread. Each card is upgraded by kr9300e-upgrade.exe from this program's folder, a child
// process per card, which reads the four files there as the one-card program does; the log
// goes to that folder from the start, until the user chooses another. The program takes no
// options.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/Files.h"
#include "platform/Platform.h"
#include "station/WindowStation.h"
#include "ui/StationDlg.h"
#include "ui/StationFacts.h"
#include "win32/NoWindow.h"
#include "win32/Win32StationWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string folder = platform::ProgramDir();
    station::WindowStationSetup setup;
    setup.program = folder + platform::PathSeparator() + "kr9300e-upgrade.exe";
    station::WindowStation station(std::move(setup));
    ui::ShowDataFolder(station.Model());
    // The log from the start in the program's folder, or in the user's Documents where that
    // folder cannot take it (under Program Files); where neither does, the window says so and
    // asks for another.
    CStationDlg dialog(station, folder, platform::UserDocumentsFolder());
    win32ui::Win32StationWindow window(dialog);
    if (window.RunModal() == -1) win32ui::EndWithoutWindow(GetLastError());
    return 0;
}
