#pragma once
// The station windows' demo: eight simulated cards of both hardware versions in a rack, two of
// them with a fault (one answers the final datagram with an error, one has a version without an
// image), upgraded by the real station window with kr9300e-upgrade_demo from the demo's folder
// as each card's child. On Linux the cards are a pty rack here, which the children find through
// its sysfs tree; on Windows each card lives in its child (StationRackPorts). The demo's station
// is the window's station with the demo's checks around it: the flashes dumped on request, a
// call once every card has ended, and whether each ended as meant.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoOptions.h"
#include "station/WindowStation.h"
#include "ui/StationDlg.h"

namespace demo {

class StationRackPorts;

inline constexpr int kStationDemoCards = 8;
// The grab of the window once every card has ended, in the run's folder.
inline constexpr char kStationDemoGrab[] = "station.png";

struct StationDemoOptions {
    bool help = false;
    double timeScale = 1.0;
    std::string dataDir;     // empty: the demo's own folder
    std::string folder;      // the run's folder (log, grab, flashes); empty: a new temporary one
    bool dumpFlash = false;  // each completed card's flash to flash-N.bin in the run's folder
    bool closeWhenDone = false;  // the window ends once every card has ended
    bool offscreen = false;      // the Qt window only
};

// From the arguments after the program's name; false with the reason.
bool ParseStationDemoOptions(const std::vector<std::string>& args, DemoWindow window,
                             StationDemoOptions& options, std::string& error);
std::string StationDemoHelpText(DemoWindow window);

// The flash dump of card `card` (from 1) in `folder`.
std::string StationDemoFlashFile(const std::string& folder, int card);

class StationDemo : public ui::StationControl {
  public:
    explicit StationDemo(StationDemoOptions options);
    ~StationDemo() override;

    // The run's folder, the rack and the station with kr9300e-upgrade_demo from
    // `programFolder`; false with the reason.
    bool Start(const std::string& programFolder, std::string& error);
    const std::string& Folder() const { return m_options.folder; }
    // Called once, from a tick, when every card has ended.
    void OnEveryCardEnded(std::function<void()> call) { m_onEnded = std::move(call); }
    // 0 when every card ended as meant, else 1; `report` says how each ended.
    int Verdict(std::string& report) const;

    ui::StationModel& Model() override { return m_station->Model(); }
    void StartTaking() override { m_station->StartTaking(); }
    void StopTaking() override { m_station->StopTaking(); }
    bool Taking() const override { return m_station->Taking(); }
    int CardsBeingWritten() const override { return m_station->CardsBeingWritten(); }
    void Tick() override;
    bool SetLogFolder(const std::string& folder, std::string& error) override {
        return m_station->SetLogFolder(folder, error);
    }

  private:
    bool StartRack(std::string& error);
    int CardsEnded() const;
    void DumpCompletedFlashes();

    StationDemoOptions m_options;
    std::unique_ptr<StationRackPorts> m_rackPorts;  // where the cards live in the children
    std::unique_ptr<station::WindowStation> m_station;
    std::vector<bool> m_dumped;  // per card, where the flashes are this process's
    std::function<void()> m_onEnded;
    bool m_ended = false;
};

// The station window of the demo: it starts taking the cards as it opens.
class StationDemoDlg : public CStationDlg {
  public:
    using CStationDlg::CStationDlg;
    bool OnInitDialog() override;
};

}  // namespace demo
