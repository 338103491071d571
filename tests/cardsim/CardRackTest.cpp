// Several simulated cards side by side, each at its own USB location, and the port list of one
// location that a tool serving a single card of them sees.

#include <gtest/gtest.h>

#include "ToolSide.h"
#include "cardsim/CardRack.h"
#include "common/CardInterface.h"
#include "control/PortDiscovery.h"
#include "platform/PortsAtUsbLocation.h"
#include "support/ProcessState.h"

namespace {

using cardsim::CardMode;
using cardsim::CardRack;

class CardRackTest : public ::testing::TestWithParam<cardsim::Link> {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

std::vector<std::string> NamesAt(std::vector<platform::PortInfo> ports) {
    std::vector<std::string> names;
    for (const platform::PortInfo& port : ports)
        names.push_back(port.name + "@" + port.usbLocation);
    return names;
}

TEST_P(CardRackTest, ListsEveryCardAtItsOwnLocation) {
    CardRack rack(GetParam());
    for (int seat = 0; seat < 3; ++seat) rack.Add(CardRack::Seat(seat));
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    EXPECT_EQ(NamesAt(rack.ListPorts()),
              (std::vector<std::string>{"ttyUSB0@1-1.1", "ttyUSB2@1-1.2", "ttyUSB4@1-1.3"}));
    rack.Card(1).Plug(CardMode::Download);
    EXPECT_EQ(NamesAt(rack.ListPorts()),
              (std::vector<std::string>{"ttyUSB0@1-1.1", "ttyACM1@1-1.2", "ttyUSB4@1-1.3"}));
}

TEST_P(CardRackTest, OneLocationSeesOnlyItsOwnCardThroughItsReboot) {
    CardRack rack(GetParam());
    for (int seat = 0; seat < 3; ++seat) rack.Add(CardRack::Seat(seat));
    rack.Add(CardRack::Seat(3));
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    rack.Card(3).Plug(CardMode::Download);  // another card already waits in download mode
    platform::PortsAtUsbLocation seat2(rack, "1-1.2");
    platform::SetPortSystem(&seat2);

    // The last match of the whole list would be another card's port.
    EXPECT_EQ(FindPortByDescription(card::kAtPortDescription), "ttyUSB2");
    EXPECT_EQ(FindPortByDescription(card::kDownloadPortDescription), "");
    EXPECT_EQ(seat2.OpenPort("ttyUSB4"), nullptr);
    EXPECT_EQ(seat2.OpenPort("ttyACM3"), nullptr);

    rack.Card(1).Plug(CardMode::Download);
    EXPECT_EQ(FindPortByDescription(card::kDownloadPortDescription), "ttyACM1");
    platform::SerialPortHandle port = seat2.OpenPort("ttyACM1");
    ASSERT_TRUE(port);
    port->Close();
}

TEST(PortsAtUsbLocation, AnEmptyLocationSeesNoPort) {
    ResetProcessState();
    CardRack rack;
    rack.Add(CardRack::Seat(0));
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    platform::PortsAtUsbLocation nowhere(rack, "");
    EXPECT_TRUE(nowhere.ListPorts().empty());
    EXPECT_EQ(nowhere.OpenPort("ttyUSB0"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Links, CardRackTest, kEveryLink, LinkName);

}  // namespace
