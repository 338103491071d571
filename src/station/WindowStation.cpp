#include "station/WindowStation.h"

#include "platform/IsoTime.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"

namespace station {
namespace {

EngineSetup EngineSetupOf(WindowStationSetup setup) {
    EngineSetup engine;
    engine.program = setup.program;
    engine.slotCount = setup.slotCount;
    engine.locations = setup.locations;
    engine.listPorts = setup.listPorts ? setup.listPorts
                                       : [] { return platform::CurrentPortSystem().ListPorts(); };
    engine.childArguments = [extra = setup.childArguments, perCard = setup.cardArguments](
                                int card, const std::string& location) {
        std::vector<std::string> args = {"--json", "--quiet", "--usb-port", location};
        args.insert(args.end(), extra.begin(), extra.end());
        if (perCard) {
            const std::vector<std::string> more = perCard(card);
            args.insert(args.end(), more.begin(), more.end());
        }
        return args;
    };
    engine.childStart.noConsole = true;   // a window program's console child: no console window
    engine.language = Language::Chinese;  // the windows' language
    return engine;
}

}  // namespace

WindowStation::WindowStation(WindowStationSetup setup)
    : m_engine(EngineSetupOf(std::move(setup)), nullptr) {
    m_engine.StopTaking();
}

WindowStation::~WindowStation() {
    m_engine.StopTaking();
    m_engine.EndSearching();  // the engine then waits for the cards being written
}

void WindowStation::Tick() {
    m_engine.Pump();  // cards that ended free their slots first
    m_engine.Look();
}

std::string WindowStation::LogFileName(std::time_t now) {
    const std::string date = platform::IsoLocalTime(now);  // "2027-01-02T..."
    return "station-" + date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + ".csv";
}

bool WindowStation::SetLogFolder(const std::string& folder, std::string& error) {
    std::string path = folder;
    if (!path.empty() && path.back() != platform::PathSeparator() && path.back() != '/') {
        path += platform::PathSeparator();
    }
    path += LogFileName(std::time(nullptr));
    auto log = std::make_shared<CardLog>();
    if (!log->Open(path, error)) return false;
    m_engine.SetLog(std::move(log));
    return true;
}

}  // namespace station
