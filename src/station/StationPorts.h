#pragma once
// What the station's parent sees of the cards in one look at the port list, told to the
// station's slot model: a card whose AT port appears at a location is seen, a location whose
// card ports have all gone is a card taken out. A card on its download port alone (rebooting,
// or plugged in half-written) is no new card to start; ports without a location are never
// taken, since nothing ties them to a card after its reboot.

#include <set>
#include <string>
#include <vector>

#include "platform/PortSystem.h"
#include "ui/StationModel.h"

namespace station {

struct CardLocations {
    std::set<std::string> ready;    // the card's AT port is there
    std::set<std::string> present;  // some port of the card is there (its download port too)
};

// The locations of `ports` with a port of the card; `allowed` empty: every location.
CardLocations CardLocationsIn(const std::vector<platform::PortInfo>& ports,
                              const std::set<std::string>& allowed);

class StationPorts {
  public:
    // `model` outlives this; `allowed` as CardLocationsIn takes it.
    StationPorts(ui::StationModel& model, std::set<std::string> allowed);

    // Tells the model what changed since the last look, cards taken out first (their slots
    // go to cards waiting); the locations whose slots wait for their upgrade to start, in
    // slot order.
    std::vector<std::string> Look(const std::vector<platform::PortInfo>& ports);

  private:
    ui::StationModel& m_model;
    const std::set<std::string> m_allowed;
    std::set<std::string> m_told;  // present, as the model was told
};

}  // namespace station
