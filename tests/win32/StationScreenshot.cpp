// station_window_screenshot.exe: the station window on the Win32 front end as it stands during
// a run of eight cards, staged on a station of the test's own (the real slot model, no card
// and no child process), shown until it is closed or the process is ended.
// scripts/station-window-screenshot.sh grabs it for docs/station-window-win32.png.

#include <windows.h>

#include <commctrl.h>

#include "StationWindowRun.h"
#include "win32/Win32StationWindow.h"

int main() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    win32_tests::ScriptedStation station;
    win32_tests::StageEightCards(station);
    station.StartTaking();
    station.ForgetWriting();  // a close ends the window at once
    CStationDlg dialog(station);
    win32ui::Win32StationWindow window(dialog);
    return window.RunModal() == -1 ? 1 : 0;
}
