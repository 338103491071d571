#pragma once
// A station's rack of simulated cards where there are no ptys (Windows): each card lives in
// process in the station's child for its location, and the station's own process sees the
// rack as its port list, each seat's AT port at the seat's USB location (CardRack::Seat).
// The parent writes each seat's card options into a folder of the rack's own; the child of a
// seat reads them and takes the card out of the rack, so that the parent lists the seat no
// more. While the child runs, the station takes the ports' going for the card's reboot; once
// the child has ended the location is empty, as after a card is pulled out.
//
// In the station's process:
//   demo::StationRackPorts rack;
//   if (!rack.Start(seatOptions, error)) ...    // seatOptions[i]: seat i's card options
//   platform::SetPortSystem(&rack);             // what the station's listPorts sees
//   childArgs += {"--", rack.ChildArguments()}  // the card options of each child
// In the child (its --usb-port the seat's location); kr9300e-upgrade_demo does this already, so
// a station whose children are kr9300e-upgrade_demo needs only the parent's part:
//   std::string rack;
//   if (demo::TakeRackFolder(cardOptions, rack)) {
//       demo::TakeSeat(rack, location, cardOptions, error);  // the seat's own options
//       ... parse them (ParseDemoOptions) into demoOptions, then:
//       demo::PlaceInSeat(location, demoOptions.card);
//   }

#include <string>
#include <vector>

#include "cardsim/CardConfig.h"
#include "platform/PortSystem.h"

namespace demo {

// The card option a station's child gets, with the rack's folder as its value.
inline constexpr char kRackSeatOption[] = "--rack-seat";

class StationRackPorts : public platform::PortSystem {
  public:
    StationRackPorts() = default;
    // Removes the rack's folder (cards not yet taken go with it).
    ~StationRackPorts() override;
    StationRackPorts(const StationRackPorts&) = delete;
    StationRackPorts& operator=(const StationRackPorts&) = delete;

    // Plugs in a card per seat, seat i with `seatOptions[i]` (the demo's card options; at most
    // 99 seats). False with the reason when a seat's options do not parse or the folder cannot
    // be written.
    bool Start(const std::vector<std::vector<std::string>>& seatOptions, std::string& error);

    // The AT port of every seat whose card has not been taken, seat after seat.
    std::vector<platform::PortInfo> ListPorts() override;
    // The cards are the children's: nothing to open here.
    platform::SerialPortHandle OpenPort(const std::string& name) override;

    // What each child gets among its card options: kRackSeatOption and the folder.
    std::vector<std::string> ChildArguments() const;
    const std::string& Folder() const { return m_folder; }

  private:
    std::string SeatFile(int seat) const;

    std::string m_folder;
    std::vector<cardsim::CardConfig> m_seats;  // each seat's place and AT port
};

// Takes kRackSeatOption and its folder out of `cardOptions`; false when it is not there.
bool TakeRackFolder(std::vector<std::string>& cardOptions, std::string& folder);

// The card options of the seat at `location` in the rack at `folder`, with the card taken out
// of the rack. False with the reason when the location is no seat or its card is gone.
bool TakeSeat(const std::string& folder, const std::string& location,
              std::vector<std::string>& options, std::string& error);

// Puts `card` in the seat at `location`: the seat's location and port names.
void PlaceInSeat(const std::string& location, cardsim::CardConfig& card);

}  // namespace demo
