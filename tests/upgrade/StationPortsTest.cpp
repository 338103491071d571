// The station's parent looking at the port list: which cards are new, which were taken out,
// and which slots wait for their upgrade to start, on the real slot model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/CardInterface.h"
#include "station/StationPorts.h"

namespace {

using station::CardLocationsIn;
using station::StationPorts;
using Ports = std::vector<platform::PortInfo>;
using Locations = std::vector<std::string>;
using ui::Moment;
using ui::SlotState;

platform::PortInfo Port(const std::string& name, const std::string& description,
                        const std::string& location) {
    platform::PortInfo port(name, description, "/dev/" + name);
    port.usbLocation = location;
    return port;
}

platform::PortInfo At(const std::string& location) {
    return Port("ttyUSB" + location, std::string(card::kAtPortDescription) + " (x)", location);
}
platform::PortInfo Download(const std::string& location) {
    return Port("ttyACM" + location, card::kDownloadPortDescription, location);
}

TEST(CardLocations, OnlyTheCardsPortsAtALocationCountAndOnlyWhereAllowed) {
    const Ports ports = {At("1-1"), Download("1-2"), Port("ttyUSB9", "FT232R USB UART", "1-3"),
                         At(""),  // no location: never a station's card
                         At("1-4")};
    const station::CardLocations any = CardLocationsIn(ports, {});
    EXPECT_EQ(any.ready, (std::set<std::string>{"1-1", "1-4"}));
    EXPECT_EQ(any.present, (std::set<std::string>{"1-1", "1-2", "1-4"}));

    const station::CardLocations some = CardLocationsIn(ports, {"1-2", "1-4", "9-9"});
    EXPECT_EQ(some.ready, (std::set<std::string>{"1-4"}));
    EXPECT_EQ(some.present, (std::set<std::string>{"1-2", "1-4"}));
}

class StationPortsTest : public testing::Test {
  protected:
    ui::StationModel model{2};
    StationPorts ports{model, {}};
};

TEST_F(StationPortsTest, ACardWaitsForItsStartThenIsNotTakenAgainUntilItWasTakenOut) {
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2")}), (Locations{"1-1", "1-2"}));
    ASSERT_TRUE(model.CardStarted("1-1", Moment(0)));
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2")}), (Locations{"1-2"}));

    // The reboot: no port for a moment, then the download port; the card is still the slot's.
    EXPECT_EQ(ports.Look({At("1-2")}), (Locations{"1-2"}));
    EXPECT_EQ(ports.Look({Download("1-1"), At("1-2")}), (Locations{"1-2"}));
    ASSERT_TRUE(model.CardEnded("1-1", ui::CardOutcome::Completed, "done", 0, Moment(10)));
    EXPECT_EQ(model.Slot(0).state, SlotState::Completed);
    // Still plugged in after its end: not a new card, whatever port it shows.
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2")}), (Locations{"1-2"}));
    EXPECT_EQ(model.Slot(0).state, SlotState::Completed);

    // Taken out, and the next card plugged in at the same place.
    EXPECT_EQ(ports.Look({At("1-2")}), (Locations{"1-2"}));
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2")}), (Locations{"1-1", "1-2"}));
}

// A card whose reboot and whole download fall between two looks: the look in its reboot saw no
// port, the next one its download port after its end. That is the card just written, still
// in download mode, not a new card at its location.
TEST_F(StationPortsTest, ACardSeenOnItsDownloadPortOnlyAfterItsEndIsNotStartedAgain) {
    EXPECT_EQ(ports.Look({At("1-1")}), (Locations{"1-1"}));
    ASSERT_TRUE(model.CardStarted("1-1", Moment(0)));
    EXPECT_EQ(ports.Look({}), Locations{});
    ASSERT_TRUE(model.CardEnded("1-1", ui::CardOutcome::Completed, "done", 0, Moment(10)));
    EXPECT_EQ(ports.Look({Download("1-1")}), Locations{});
    EXPECT_EQ(ports.Look({Download("1-1")}), Locations{});
    EXPECT_EQ(model.Slot(0).state, SlotState::Completed);
    EXPECT_EQ(model.Slot(0).card, 1);
    // Nor is it a card left in download mode by someone else: nothing to say of it.
    EXPECT_EQ(ports.TakeDownloadPortsAlone(), Locations{});
    // Pulled, and the next card plugged in there.
    EXPECT_EQ(ports.Look({}), Locations{});
    EXPECT_EQ(ports.Look({At("1-1")}), (Locations{"1-1"}));
}

TEST_F(StationPortsTest, ACardOnItsDownloadPortAloneIsNoCardToStart) {
    EXPECT_EQ(ports.Look({Download("1-1")}), Locations{});
    EXPECT_EQ(model.SlotOf("1-1"), -1);
    // Its AT port appears (plugged in again normally): now it is one.
    EXPECT_EQ(ports.Look({At("1-1")}), (Locations{"1-1"}));
}

TEST_F(StationPortsTest, ACardBeyondTheSlotsWaitsForTheFirstSlotThatIsTakenOut) {
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2"), At("1-3")}), (Locations{"1-1", "1-2"}));
    EXPECT_EQ(model.LocationsWaiting(), (Locations{"1-3"}));
    ASSERT_TRUE(model.CardStarted("1-2", Moment(0)));
    ASSERT_TRUE(model.CardEnded("1-2", ui::CardOutcome::Failed, "error", 1, Moment(5)));
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2"), At("1-3")}), (Locations{"1-1"}));
    EXPECT_EQ(ports.Look({At("1-1"), At("1-3")}), (Locations{"1-1", "1-3"}));
    EXPECT_EQ(model.SlotOf("1-3"), 1);
}

TEST(StationPorts, LeavesLocationsItWasNotGivenAlone) {
    ui::StationModel model(8);
    StationPorts ports(model, {"1-2"});
    EXPECT_EQ(ports.Look({At("1-1"), At("1-2"), At("")}), (Locations{"1-2"}));
    EXPECT_EQ(model.SlotOf("1-1"), -1);
}

}  // namespace
