#include "upgrade/UpgradeRun.h"

#include "control/Supervisor.h"
#include "ui/DownLoad_Varro.h"
#include "ui/MessageLoop.h"
#include "upgrade/TerminalPort.h"
#include "upgrade/TerminalView.h"

namespace cli {

void RunOneUpgrade(const CliOptions& options, Outputs& out, Session& session,
                   std::function<void()> onStep) {
    TerminalView view(options, out, session, std::move(onStep));
    ui::MessageLoop loop(view);
    TerminalPort port(loop, out);
    view.SetHandle(&port);
    CDownLoad_VarroApp app(loop, StartSupervisor);
    app.Run();
}

}  // namespace cli
