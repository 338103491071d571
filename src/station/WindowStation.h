#pragma once
// The station behind the station windows: the engine driven from the window's timer, the
// children started without a console window, and the log as a CSV file a day in the folder
// the user picks (station-YYYYMMDD.csv, the local date the log was opened on).

#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "station/Engine.h"
#include "ui/StationControl.h"

namespace station {

struct WindowStationSetup {
    std::string program;  // kr9300e-upgrade (.exe on Windows), from the window program's folder
    // After the station's own (--json --quiet --usb-port LOC), for every card: --data-dir, say.
    std::vector<std::string> childArguments;
    // After those, for card `card` (from 1); may be empty.
    std::function<std::vector<std::string>(int card)> cardArguments;
    int slotCount = ui::StationModel::kMaxSlots;
    std::set<std::string> locations;  // empty: every location
    // The port list; empty: the platform's.
    std::function<std::vector<platform::PortInfo>()> listPorts;
};

class WindowStation : public ui::StationControl {
  public:
    // Not taking until StartTaking; no log until SetLogFolder.
    explicit WindowStation(WindowStationSetup setup);
    // Ends the children still looking for their card, and waits for the others: their cards
    // are written to the end.
    ~WindowStation() override;

    ui::StationModel& Model() override { return m_engine.Model(); }
    void StartTaking() override { m_engine.StartTaking(); }
    void StopTaking() override { m_engine.StopTaking(); }
    bool Taking() const override { return m_engine.Taking(); }
    int CardsBeingWritten() const override { return m_engine.CardsBeingWritten(); }
    void Tick() override;
    bool SetLogFolder(const std::string& folder, std::string& error) override;

    // The log's file name for a log opened at `now`: "station-20270102.csv".
    static std::string LogFileName(std::time_t now);

  private:
    Engine m_engine;
};

}  // namespace station
