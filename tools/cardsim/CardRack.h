#pragma once
// Several simulated cards plugged in side by side, as a station sees them: one port list of
// every card's ports, each card at its own USB location with its own port names. Install it
// with platform::SetPortSystem as a single card is installed.
//
//   cardsim::CardRack rack(cardsim::Link::Pty);
//   for (int i = 0; i < 8; ++i) rack.Add(cardsim::CardRack::Seat(i));
//   ASSERT_TRUE(rack.Start());
//   platform::SetPortSystem(&rack);

#include <memory>
#include <string>
#include <vector>

#include "cardsim/SimulatedCard.h"

namespace cardsim {

class CardRack : public platform::PortSystem {
  public:
    explicit CardRack(Link link = Link::InProcess);
    // Uninstalls itself when it is the current port system; stops every card.
    ~CardRack() override;
    CardRack(const CardRack&) = delete;
    CardRack& operator=(const CardRack&) = delete;

    // A card's configuration for seat `index` (0 to 98): USB location "1-1.<index + 1>", AT port
    // ttyUSB<2 * index>, download port ttyACM<index>. The rest as CardConfig has it.
    static CardConfig Seat(int index);

    // Adds a card (before Start, or started at once after it); its index.
    int Add(CardConfig config);
    // Starts every card added so far. False when one cannot start (LastError says which).
    bool Start();
    std::string LastError() const;

    int Count() const { return int(m_cards.size()); }
    SimulatedCard& Card(int index) { return *m_cards.at(size_t(index)); }

    // Every card's present ports, card after card.
    std::vector<platform::PortInfo> ListPorts() override;
    // Opens the port of whichever card lists it now.
    platform::SerialPortHandle OpenPort(const std::string& name) override;

  private:
    Link m_link;
    bool m_started = false;
    std::string m_lastError;
    std::vector<std::unique_ptr<SimulatedCard>> m_cards;
};

}  // namespace cardsim
