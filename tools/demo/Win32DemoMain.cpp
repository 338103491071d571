// DownLoad_Varro_demo.exe: the real Win32 window and core, wired to the simulated card on its
// in-process link, with sample configuration files and images in its own folder: a whole
// upgrade without a card. It takes no options; the demo's options are the Linux demo's.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "control/Supervisor.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "platform/Platform.h"
#include "platform/win32/WideText.h"
#include "ui/DownLoad_Varro.h"
#include "win32/Win32MainWindow.h"

namespace {

// The demo itself could not start; the upgrade's own codes are 0 and 1.
constexpr int kExitDemoFailed = 2;

int Fail(const std::string& why) {
    MessageBoxW(nullptr, platform::win32::Widen(why).c_str(), L"DownLoad_Varro_demo",
                MB_OK | MB_ICONERROR);
    return kExitDemoFailed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    demo::DemoOptions options;
    std::string error;
    char name[] = "DownLoad_Varro_demo";
    char* argv[] = {name, nullptr};
    if (!demo::ParseDemoOptions(1, argv, options, error)) return Fail(error);

    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    demo::DemoCard card(options);
    if (!card.Start(error)) return Fail(error);

    win32ui::Win32FrontEnd frontEnd;
    CDownLoad_VarroApp app(frontEnd, StartSupervisor);
    app.Run();
}
