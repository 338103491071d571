// DownLoad_Varro_station_demo: the real station window on eight simulated cards, two of them
// faulty, each card upgraded by kr9300e-upgrade_demo from this program's folder.

#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>

#include "demo/DemoSession.h"
#include "demo/StationDemo.h"
#include "platform/Platform.h"
#include "qt/QtStart.h"
#include "qt/QtStationWindow.h"
#include "ui/StationFacts.h"

namespace {

// The demo itself could not start; 0 and 1 say whether every card ended as meant.
constexpr int kExitDemoFailed = 2;

int Fail(const std::string& why) {
    std::fprintf(stderr, "DownLoad_Varro_station_demo: %s\n", why.c_str());
    return kExitDemoFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    demo::StationDemoOptions options;
    std::string error;
    if (!demo::ParseStationDemoOptions(args, demo::DemoWindow::Qt, options, error)) {
        return Fail(error + " (see --help)");
    }
    // Help is answered before Qt starts, so it needs neither a display nor a station.
    if (options.help) {
        std::fputs(demo::StationDemoHelpText(demo::DemoWindow::Qt).c_str(), stdout);
        return 0;
    }
    demo::DemoOptions windowOptions;
    windowOptions.offscreen = options.offscreen;
    // Offscreen there is no one to close the window.
    if (demo::ChooseRunMode(windowOptions).offscreen) options.closeWhenDone = true;
    // Qt is given the program name alone: the demo's options are already parsed, and Qt would
    // otherwise look for its own among them.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = StartQtApplication(qtArgc, qtArgv);
    platform::SetTimeScale(options.timeScale);
    if (!options.dataDir.empty()) platform::SetDataDir(options.dataDir);

    // Made before the dialog and the window, which are built on it, and so destroyed after both.
    demo::StationDemo station(options);
    if (!station.Start(platform::ProgramDir(), error)) return Fail(error);
    std::fprintf(stderr, "DownLoad_Varro_station_demo: 运行文件夹 / the run's folder: %s\n",
                 station.Folder().c_str());
    ui::ShowDataFolder(station.Model());
    demo::StationDemoDlg dialog(station, station.Folder());
    QtStationWindow window(dialog);
    if (options.closeWhenDone) {
        station.OnEveryCardEnded([&] {
            const std::string grab =
                station.Folder() + platform::PathSeparator() + demo::kStationDemoGrab;
            // A grab that cannot be written is only reported; the exit code still comes from
            // Verdict alone.
            if (!window.grab().save(QString::fromStdString(grab))) {
                std::fprintf(stderr, "DownLoad_Varro_station_demo: 无法写入 / cannot write %s\n",
                             grab.c_str());
            }
            // The close waits for the event loop's next turn, so that the dialog is not closed
            // from inside the station's own callback. With the window as its context, the call is
            // dropped should the window go first.
            QTimer::singleShot(0, &window, [&dialog] { dialog.OnClose(); });
        });
    }
    window.RunModal();
    std::string report;
    // Asked once RunModal has returned; its code, not kExitDemoFailed, ends a demo that did start.
    const int code = station.Verdict(report);
    std::fputs(report.c_str(), stderr);
    return code;
}
