#include "upgrade/Program.h"

#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "platform/PortsAtUsbLocation.h"
#include "station/CardLog.h"
#include "ui/DownLoad_VarroDlg.h"
#include "upgrade/CardAfterCard.h"
#include "upgrade/CardRecorder.h"
#include "upgrade/CardStation.h"
#include "upgrade/JsonOutput.h"
#include "upgrade/Outputs.h"
#include "upgrade/PortListing.h"
#include "upgrade/Session.h"
#include "upgrade/Signals.h"
#include "upgrade/UpgradeRun.h"

namespace cli {
namespace {

constexpr char kProgramName[] = "kr9300e-upgrade";

// --usb-port: from here on the ports at that location are all the program sees, the card's
// search and the download port's alike. Installed over the system the program runs on.
void KeepToUsbLocation(const CliOptions& options) {
    if (options.usbPort.empty()) return;
    // Lives until the process ends: the core's threads may use it up to the end.
    auto* ports = new platform::PortsAtUsbLocation(platform::CurrentPortSystem(), options.usbPort);
    platform::SetPortSystem(ports);
}

bool Prepare(const CliOptions& options, const ProgramHooks& hooks) {
    std::string error;
    // A missing hook counts as success.
    if (!hooks.prepare || hooks.prepare(options, error)) return true;
    StandardError().Write(std::string(kProgramName) + ": " + error + "\n");
    return false;
}

// --log: opened before any card is touched; false, said on stderr, when it cannot be.
bool OpenLog(const CliOptions& options, station::CardLog& log) {
    if (options.logPath.empty()) return true;
    std::string error;
    if (log.Open(options.logPath, error)) return true;
    StandardError().Write(std::string(kProgramName) + ": " + error + "\n");
    return false;
}

int RunCardStation(const CliOptions& options, const ProgramHooks& hooks) {
    station::CardLog log;
    if (!OpenLog(options, log)) return kExitUsage;
    // The station's own process sees the ports its children will open (the demo's mirror).
    if (!Prepare(options, hooks)) return kExitUsage;
    CardStationSetup setup;
    setup.program = platform::ProgramPath();
    setup.slots = options.slots;
    setup.count = options.count;
    setup.locations.insert(options.stationPorts.begin(), options.stationPorts.end());
    setup.listPorts = [] { return platform::CurrentPortSystem().ListPorts(); };
    setup.childArguments = [&](int card, const std::string& location) {
        CliOptions child = options;
        child.usbPort = location;
        std::vector<std::string> args = ChildArguments(child);
        if (hooks.childExtra) {
            const std::vector<std::string> extra = hooks.childExtra(card);
            args.insert(args.end(), extra.begin(), extra.end());
        }
        return args;
    };
    TextOutput* human = options.quiet  ? nullptr
                        : options.json ? &StandardError()
                                       : &StandardOutput();
    CardStation station(setup, human, options.json ? &StandardOutput() : nullptr, log);
    HandleSignals(
        [&station](Signal signal, SignalSource source) { station.OnSignal(signal, source); });
    return station.Run();
}

int RunList(const CliOptions& options) {
    const std::vector<ListedPort> ports = ListSerialPorts(platform::CurrentPortSystem());
    const int exitCode = CardPortUsable(ports) ? 0 : 1;
    TextOutput& out = StandardOutput();
    if (options.json) {
        out.Write(PortListJson(ports, TimeStamp()));
        out.Write(JsonLine({{"event", "end"}, {"time", TimeStamp()}, {"exitCode", exitCode}}) +
                  "\n");
    } else {
        out.Write(PortListText(ports));
    }
    return exitCode;
}

int RunStation(const CliOptions& options, const ProgramHooks& hooks) {
    station::CardLog log;
    if (!OpenLog(options, log)) return kExitUsage;
    Outputs outputs(options, StandardOutput(), StandardError());
    CardAfterCardSetup setup;
    setup.program = platform::ProgramPath();
    setup.count = options.count;
    setup.usbLocation = options.usbPort;
    setup.childArguments = [&](int card) {
        std::vector<std::string> args = ChildArguments(options);
        if (hooks.childExtra) {
            const std::vector<std::string> extra = hooks.childExtra(card);
            args.insert(args.end(), extra.begin(), extra.end());
        }
        return args;
    };
    setup.cardPresent = hooks.cardPresent ? hooks.cardPresent : [] {
        return CardPresent(platform::CurrentPortSystem());
    };
    KeepToUsbLocation(options);
    CardAfterCard station(setup, outputs, &log);
    // A Ctrl-C, SIGTERM or a lost terminal: no next card; the card in hand decides for itself.
    HandleSignals(
        [&station](Signal signal, SignalSource source) { station.OnSignal(signal, source); });
    return station.Run();
}

int RunUpgrade(const CliOptions& options, const ProgramHooks& hooks) {
    station::CardLog log;  // the process ends inside RunOneUpgrade: it lives to the end
    if (!OpenLog(options, log)) return kExitUsage;
    Outputs outputs(options, StandardOutput(), StandardError());
    CardRecorder recorder(log, options.usbPort,
                          [&outputs](const std::string& error) { outputs.Notice(error); });
    if (log.IsOpen()) outputs.AddSink(&recorder);
    Session session(outputs);
    // First: every thread started from here on leaves the signals to the signal thread.
    HandleSignals([&session](Signal signal, SignalSource) { session.OnSignal(signal); });
    session.InstallHooks();
    if (!Prepare(options, hooks)) return kExitUsage;
    KeepToUsbLocation(options);
    if (!options.dataDir.empty()) platform::SetDataDir(options.dataDir);
    RunOneUpgrade(options, outputs, session, hooks.onStep);
}

int RunCommand(const std::vector<std::string>& args, const ProgramHooks& hooks) {
    const ParseResult parsed = ParseCliOptions(args);
    if (!parsed.ok) {
        StandardError().Write(std::string(kProgramName) + ": " + parsed.error + " (see --help)\n");
        return kExitUsage;
    }
    const CliOptions& options = parsed.options;
    if (options.help) {
        StandardOutput().Write(HelpText() + hooks.helpTail);
        return 0;
    }
    if (options.version) {
        StandardOutput().Write(std::string(kProgramName) + " " + TOOL_VERSION + "_" + TOOL_DATE +
                               "\n");
        return 0;
    }
    if (options.list) {
        // The list says why a port cannot be opened itself; other traces only with --trace.
        if (!options.trace) platform::SetTraceSink([](const std::string&) {});
        if (!Prepare(options, hooks)) return kExitUsage;
        KeepToUsbLocation(options);
        return RunList(options);
    }
    if (options.station) return RunCardStation(options, hooks);
    if (options.repeat) return RunStation(options, hooks);
    return RunUpgrade(options, hooks);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const ProgramHooks& hooks) {
    const int exitCode = RunCommand(args, hooks);
    RestoreTerminal();  // an upgrade restores it as its process ends (Session)
    return exitCode;
}

}  // namespace cli
