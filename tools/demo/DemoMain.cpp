// DownLoad_Varro_demo: the real window and core, wired to the simulated card.

#include <cstdio>
#include <string>

#include "control/Supervisor.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "demo/DemoSession.h"
#include "platform/Platform.h"
#include "qt/QtMainWindow.h"
#include "qt/QtStart.h"
#include "ui/DownLoad_Varro.h"

namespace {

// The demo itself could not start; the upgrade's own codes are 0 and 1.
constexpr int kExitDemoFailed = 2;

int Fail(const std::string& why) {
    std::fprintf(stderr, "DownLoad_Varro_demo: %s\n", why.c_str());
    return kExitDemoFailed;
}

}  // namespace

int main(int argc, char** argv) {
    demo::DemoOptions options;
    std::string error;
    if (!demo::ParseDemoOptions(argc, argv, options, error)) return Fail(error + " (see --help)");
    if (options.help) {
        std::fputs(demo::DemoHelpText(), stdout);
        return 0;
    }

    demo::RunMode mode = demo::ChooseRunMode(options);
    // Qt sees none of the demo's options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const auto application = StartQtApplication(qtArgc, qtArgv);

    platform::SetTimeScale(options.timeScale);
    if (!options.dataDir.empty()) platform::SetDataDir(options.dataDir);
    if (!demo::PrepareGrabs(options, mode, error)) return Fail(error);
    demo::TraceRunSetup(mode);

    demo::DemoCard card(options);
    if (!card.Start(error)) return Fail(error);

    QtFrontEnd frontEnd;
    frontEnd.SetPrepare(
        [&](QtMainWindow& window) { demo::PrepareWindow(window, options, mode, card); });
    CDownLoad_VarroApp app(frontEnd, StartSupervisor);
    app.Run();
}
