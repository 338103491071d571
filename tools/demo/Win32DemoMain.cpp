// DownLoad_Varro_demo.exe: the real Win32 window and core, wired to the simulated card on its
// in-process link, with sample configuration files and images in its own folder: a whole
// upgrade without a card. Its options are the Linux demo's, less those of the Qt window.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "control/Supervisor.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "demo/Win32Tell.h"
#include "platform/Platform.h"
#include "ui/DownLoad_Varro.h"
#include "win32/Win32MainWindow.h"

namespace {

constexpr char kDemoName[] = "DownLoad_Varro_demo";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string name = kDemoName;
    char* programArgv[] = {name.data(), nullptr};
    std::vector<std::string> args = platform::CommandLineArguments(1, programArgv);
    std::vector<char*> argv = {name.data()};
    for (std::string& arg : args) argv.push_back(arg.data());

    demo::DemoOptions options;
    std::string error;
    if (!demo::ParseDemoOptions(int(argv.size()), argv.data(), options, error,
                                demo::DemoWindow::Win32)) {
        return demo::TellDemoFailed(kDemoName, error + " (see --help)");
    }
    if (options.help) {
        demo::Tell(kDemoName, demo::DemoHelpText(demo::DemoWindow::Win32), false);
        return 0;
    }
    platform::SetTimeScale(options.timeScale);
    if (const std::string dir = demo::DemoDataDir(options); !dir.empty()) {
        platform::SetDataDir(dir);
    }

    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    demo::DemoCard card(options);
    if (!card.Start(error)) return demo::TellDemoFailed(kDemoName, error);

    win32ui::Win32FrontEnd frontEnd;
    CDownLoad_VarroApp app(frontEnd, StartSupervisor);
    app.Run();
}
