// DownLoad_Varro_station_demo.exe: the real Win32 station window on eight simulated cards, two
// of them faulty, each card in process in the kr9300e-upgrade_demo.exe from this program's
// folder that upgrades it. Its options are the Linux station demo's, less --offscreen.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "demo/StationDemo.h"
#include "demo/Win32Tell.h"
#include "platform/Platform.h"
#include "ui/StationFacts.h"
#include "win32/NoWindow.h"
#include "win32/Win32StationWindow.h"

namespace {

constexpr char kDemoName[] = "DownLoad_Varro_station_demo";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string name = kDemoName;
    char* programArgv[] = {name.data(), nullptr};
    const std::vector<std::string> args = platform::CommandLineArguments(1, programArgv);
    demo::StationDemoOptions options;
    std::string error;
    if (!demo::ParseStationDemoOptions(args, demo::DemoWindow::Win32, options, error)) {
        return demo::TellDemoFailed(kDemoName, error + " (see --help)");
    }
    if (options.help) {
        demo::Tell(kDemoName, demo::StationDemoHelpText(demo::DemoWindow::Win32), false);
        return 0;
    }
    platform::SetTimeScale(options.timeScale);
    if (!options.dataDir.empty()) platform::SetDataDir(options.dataDir);

    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    DWORD windowError = 0;
    int code = 0;
    std::string report;
    {
        demo::StationDemo station(options);
        if (!station.Start(platform::ProgramDir(), error))
            return demo::TellDemoFailed(kDemoName, error);
        ui::ShowDataFolder(station.Model());
        demo::StationDemoDlg dialog(station, station.Folder());
        win32ui::Win32StationWindow window(dialog);
        if (options.closeWhenDone) {
            // After the tick that saw the last card end.
            station.OnEveryCardEnded([&window] { PostMessageW(window.Window(), WM_CLOSE, 0, 0); });
        }
        if (window.RunModal() == -1) {
            windowError = GetLastError();
        } else {
            code = station.Verdict(report);
        }
    }
    // The rack's folder has gone with the station.
    if (windowError != 0) win32ui::EndWithoutWindow(windowError);
    demo::Tell(kDemoName, report, code != 0);
    return code;
}
