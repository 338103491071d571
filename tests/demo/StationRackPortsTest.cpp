// The station's rack where the cards live in its children: the parent lists each seat's AT
// port as a rack of real simulated cards lists it; a child takes its own seat's options, and
// the seat leaves the list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardsim/CardRack.h"
#include "demo/StationRackPorts.h"
#include "platform/Files.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Each seat's card options: a version, and a path with Chinese characters and a space.
const std::vector<std::vector<std::string>> kSeatOptions = {
    {"--version", "2.00.00", "--dump-flash", "闪存 一"},
    {"--version", "2.10.00", "--final-reply", "0x02", "--dump-flash", "闪存 二"},
    {"--version", "2.00.00"},
};

// The three port fields on which the two racks must agree. The defaulted comparison lets whole
// listings be compared with one EXPECT_EQ, in which the order of the ports counts too.
struct Listed {
    std::string name;
    std::string description;
    std::string location;
    friend bool operator==(const Listed&, const Listed&) = default;
};

std::vector<Listed> Listing(platform::PortSystem& ports) {
    std::vector<Listed> listed;
    for (const platform::PortInfo& port : ports.ListPorts()) {
        listed.push_back({port.name, port.description, port.usbLocation});
    }
    return listed;
}

// GoogleTest finds this by argument-dependent lookup, so a failed comparison of listings shows
// readable ports instead of raw bytes.
void PrintTo(const Listed& port, std::ostream* os) {
    *os << port.name << " \"" << port.description << "\" at " << port.location;
}

TEST(StationRackPorts, ListsEachSeatsAtPortAsARackOfCardsDoes) {
    demo::StationRackPorts rack;
    std::string error;
    ASSERT_TRUE(rack.Start(kSeatOptions, error)) << error;
    cardsim::CardRack cards;
    // One simulated card for each entry of kSeatOptions, with seats counted from 0: three entries
    // give seats 0, 1 and 2.
    for (int seat = 0; seat < int(kSeatOptions.size()); ++seat) {
        cards.Add(cardsim::CardRack::Seat(seat));
    }
    ASSERT_TRUE(cards.Start()) << cards.LastError();
    EXPECT_EQ(Listing(rack), Listing(cards));
    // The parent's rack lists the ports but opens none: even a name taken from its own list gives
    // a null handle.
    EXPECT_EQ(rack.OpenPort(rack.ListPorts().at(0).name), nullptr);
}

TEST(StationRackPorts, AChildTakesItsOwnSeatsOptionsAndTheSeatLeavesTheList) {
    demo::StationRackPorts rack;
    std::string error;
    ASSERT_TRUE(rack.Start(kSeatOptions, error)) << error;
    // The child's own options stand before the rack's arguments, so the check after TakeRackFolder
    // shows that it cuts out the rack's part and leaves the rest as it was.
    std::vector<std::string> childOptions = {"--time-scale", "0.5"};
    const std::vector<std::string> rackArgs = rack.ChildArguments();
    childOptions.insert(childOptions.end(), rackArgs.begin(), rackArgs.end());

    std::string folder;
    ASSERT_TRUE(demo::TakeRackFolder(childOptions, folder));
    EXPECT_EQ(folder, rack.Folder());
    EXPECT_THAT(childOptions, ElementsAre("--time-scale", "0.5"));
    std::vector<std::string> options;
    // Location 1-1.2 is the second seat, so its options are kSeatOptions[1]; they must come back
    // unchanged, with the Chinese characters and the space in the path.
    ASSERT_TRUE(demo::TakeSeat(folder, "1-1.2", options, error)) << error;
    EXPECT_EQ(options, kSeatOptions[1]);
    std::vector<std::string> locations;
    // TakeSeat was given the folder, not the rack object, yet the parent's next listing must
    // already lack the seat.
    for (const platform::PortInfo& port : rack.ListPorts()) locations.push_back(port.usbLocation);
    EXPECT_THAT(locations, ElementsAre("1-1.1", "1-1.3"));

    // Taken once only; a location that is no seat has no card.
    EXPECT_FALSE(demo::TakeSeat(folder, "1-1.2", options, error));
    EXPECT_THAT(error, HasSubstr("not in the rack"));
    EXPECT_FALSE(demo::TakeSeat(folder, "2-1", options, error));
    EXPECT_THAT(error, HasSubstr("no seat of the rack is at USB location \"2-1\""));
}

TEST(StationRackPorts, TheChildsCardSitsInItsSeat) {
    cardsim::CardConfig card;
    demo::PlaceInSeat("1-1.3", card);
    // Locations count from 1 and Seat() from 0, so 1-1.3 is compared with Seat(2).
    const cardsim::CardConfig seat = cardsim::CardRack::Seat(2);
    EXPECT_EQ(card.usbLocation, seat.usbLocation);
    EXPECT_EQ(card.atPortName, seat.atPortName);
    EXPECT_EQ(card.downloadPortName, seat.downloadPortName);

    // Options without a rack folder are the ordinary case of a child: the answer is false and the
    // list stays untouched.
    std::vector<std::string> noRack = {"--version", "2.10.00"};
    std::string folder;
    EXPECT_FALSE(demo::TakeRackFolder(noRack, folder));
    EXPECT_THAT(noRack, ElementsAre("--version", "2.10.00"));
}

TEST(StationRackPorts, RefusesSeatOptionsThatDoNotParseAndLeavesNoFolder) {
    std::string folder;
    {
        // The block ends the rack's life before the folder is looked for, so the path has to be
        // copied out while the rack still exists.
        demo::StationRackPorts rack;
        std::string error;
        // The first seat's options are good and the second's are not: one bad seat is enough to
        // refuse the whole rack.
        EXPECT_FALSE(rack.Start({{"--version", "2.00.00"}, {"--no-such-option"}}, error));
        EXPECT_THAT(error, HasSubstr("unknown option --no-such-option"));
        folder = rack.Folder();
        ASSERT_FALSE(folder.empty());
    }
    EXPECT_EQ(platform::ExamineFile(folder).kind, platform::FileKind::Missing);
    std::string lineBreak;
    demo::StationRackPorts rack;
    EXPECT_FALSE(rack.Start({{"--dump-flash", "a\nb"}}, lineBreak));
    EXPECT_THAT(lineBreak, HasSubstr("cannot hold a line break"));
}

}  // namespace
