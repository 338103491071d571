#pragma once
// A station of a test's own for the station window: the slot model is real, the cards are the
// test's. Each tick runs the next of the queued steps, as the real station hands on what its
// children reported; a card started or ended here counts as being written or not.

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/StationControl.h"

namespace support {

class TestStation : public ui::StationControl {
  public:
    ui::StationModel& Model() override { return model; }
    void StartTaking() override { taking = true; }
    void StopTaking() override {
        taking = false;
        ++stops;
    }
    bool Taking() const override { return taking; }
    int CardsBeingWritten() const override { return writing; }
    void Tick() override {
        ++ticks;
        if (ticksToCome.empty()) return;
        const std::function<void()> step = ticksToCome.front();
        ticksToCome.pop_front();
        step();
    }
    bool SetLogFolder(const std::string& folder, std::string& error) override {
        logFolders.push_back(folder);
        if (!logOpens || refusedFolders.count(folder) != 0) {
            error = "拒绝访问";
            return false;
        }
        model.SetLogPath(folder + "/DownLoad_Varro_station.log");
        return true;
    }

    void StartCard(const std::string& location) {
        model.CardSeen(location);
        model.CardStarted(location, ui::Moment{++now});
        ++writing;
    }
    void EndCard(const std::string& location, ui::CardOutcome outcome, const std::string& message) {
        model.CardEnded(location, outcome, message, outcome == ui::CardOutcome::Completed ? 0 : 1,
                        ui::Moment{++now});
        --writing;
    }

    ui::StationModel model;
    bool taking = false;
    int writing = 0;
    int stops = 0;
    int ticks = 0;
    bool logOpens = true;
    std::set<std::string> refusedFolders;  // where the log cannot be opened besides
    std::vector<std::string> logFolders;
    std::deque<std::function<void()>> ticksToCome;
    int64_t now = 0;
};

}  // namespace support
