// A rack of simulated cards on ptys as other processes see it through a sysfs mirror: the
// real Linux port list in another process lists each card at its location and talks to it,
// and follows the cards' reboots, plugs and unplugs; a lister polling all the while never
// meets half a port.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "ToolSide.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Files.h"
#include "platform/linux/LinuxPortSystem.h"
#include "support/ProcessState.h"
#include "support/RunProgram.h"

namespace {

using cardsim::CardMode;
using cardsim::CardRack;
using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

constexpr int kCards = 4;
constexpr uint32_t kRebootMs = 20;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string AtLine(int seat) {
    const std::string name = "ttyUSB" + std::to_string(2 * seat);
    return name + "@1-1." + std::to_string(seat + 1) + " " + card::kAtPortDescription +
           " Interface (" + name + ")";
}

std::string DownloadLine(int seat) {
    return "ttyACM" + std::to_string(seat) + "@1-1." + std::to_string(seat + 1) + " " +
           card::kDownloadPortDescription;
}

// Four cards of both versions on ptys, a mirror of them, and the Linux list on it here.
class SysfsMirrorTest : public testing::Test {
  protected:
    SysfsMirrorTest() : rack(cardsim::Link::Pty) {
        ResetProcessState();
        for (int seat = 0; seat < kCards; ++seat) {
            cardsim::CardConfig config = CardRack::Seat(seat);
            config.version = seat % 2 == 0 ? card::kVersionSamsung : card::kVersionHynix;
            config.rebootDelayMs = kRebootMs;
            rack.Add(config);
        }
    }
    void SetUp() override {
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        mirror = std::make_unique<cardsim::SysfsMirror>(rack);
        ASSERT_TRUE(mirror->Ok()) << mirror->Error();
        ports = std::make_unique<platform::LinuxPortSystem>(mirror->SysfsRoot(), mirror->DevRoot());
    }
    void TearDown() override {
        mirror.reset();
        ResetProcessState();
    }

    // The lines of the lister in another process, asking each of `names` for its version.
    std::vector<std::string> ListElsewhere(const std::vector<std::string>& names = {}) {
        std::vector<std::string> args = {DLV_MIRROR_LISTER_PATH, mirror->SysfsRoot(),
                                         mirror->DevRoot()};
        args.insert(args.end(), names.begin(), names.end());
        const ProgramResult result = RunProgram(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return LinesOf(result.out);
    }

    // Sends the switch command on the card's AT port, opened through the mirror here.
    void Switch(int seat) {
        platform::SerialPortHandle port = ports->OpenPort("ttyUSB" + std::to_string(2 * seat));
        ASSERT_TRUE(port) << "seat " << seat;
        EXPECT_TRUE(WriteBytes(*port, ToBytes(card::kDownloadModeCommand)));
        port->Close();
    }

    CardRack rack;
    std::unique_ptr<cardsim::SysfsMirror> mirror;
    std::unique_ptr<platform::LinuxPortSystem> ports;
};

TEST_F(SysfsMirrorTest, AnotherProcessListsEveryCardAtItsLocationAndReadsItsVersion) {
    const std::vector<std::string> lines =
        ListElsewhere({"ttyUSB0", "ttyUSB2", "ttyUSB4", "ttyUSB6"});
    EXPECT_EQ(lines, (std::vector<std::string>{AtLine(0), AtLine(1), AtLine(2), AtLine(3),
                                               "ttyUSB0: 2.00.00", "ttyUSB2: 2.10.00",
                                               "ttyUSB4: 2.00.00", "ttyUSB6: 2.10.00"}));
    for (const platform::PortInfo& port : ports->ListPorts()) {
        EXPECT_EQ(port.vendorId + ":" + port.productId, "1d6b:0104") << port.name;
        EXPECT_EQ(port.devicePath, mirror->DevRoot() + "/" + port.name);
    }
}

// Listings, every 10 ms on a thread of its own, and those that had a port without its
// description, its location, or its device link while its class link was still there.
class Poller {
  public:
    Poller(platform::PortSystem& ports, std::string sysfsRoot)
        : m_ports(ports), m_sysfsRoot(std::move(sysfsRoot)), m_thread([this] { Run(); }) {}
    ~Poller() { Stop(); }

    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Waits (bounded) until `count` more listings have been taken.
    bool WaitForListings(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int until = m_listings + count;
        return m_more.wait_for(lock, std::chrono::seconds(60), [&] { return m_listings >= until; });
    }
    int Listings() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listings;
    }
    std::vector<std::string> HalfMade() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_halfMade;
    }

  private:
    bool Whole(const platform::PortInfo& port) const {
        if (port.description.empty() || port.usbLocation.empty()) return false;
        // The device link is looked at first: it comes before the class link and goes after.
        if (platform::ExamineFile(port.devicePath).kind == platform::FileKind::Device) return true;
        return platform::ExamineFile(m_sysfsRoot + "/class/tty/" + port.name).kind ==
               platform::FileKind::Missing;
    }
    void Run() {
        while (!m_stop) {
            const std::vector<platform::PortInfo> listed = m_ports.ListPorts();
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const platform::PortInfo& port : listed) {
                if (!Whole(port)) m_halfMade.push_back(port.name + "@" + port.usbLocation);
            }
            ++m_listings;
            m_more.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    platform::PortSystem& m_ports;
    const std::string m_sysfsRoot;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_more;
    int m_listings = 0;
    std::vector<std::string> m_halfMade;
    std::thread m_thread;
};

TEST_F(SysfsMirrorTest, ARebootShowsTheDownloadPortAtTheSameLocationAndNoListingMeetsHalfAPort) {
    Poller poller(*ports, mirror->SysfsRoot());
    Switch(1);
    ASSERT_TRUE(rack.Card(1).WaitForMode(CardMode::Download));
    const std::vector<std::string> lines = ListElsewhere({"ttyACM1"});
    EXPECT_THAT(lines, IsSupersetOf({DownloadLine(1), std::string("ttyACM1: opens")}));
    EXPECT_THAT(lines, Not(Contains(AtLine(1))));
    EXPECT_THAT(lines, IsSupersetOf({AtLine(0), AtLine(2), AtLine(3)}));

    // Card after card through its reboot and back, until the poller has listed a good while.
    for (int round = 0; poller.Listings() < 100; ++round) {
        const int seat = round % kCards;
        rack.Card(seat).Plug(CardMode::Normal);
        Switch(seat);
        ASSERT_TRUE(rack.Card(seat).WaitForMode(CardMode::Download));
        if (round % 3 == 0) rack.Card(seat).Unplug();
    }
    poller.Stop();
    EXPECT_EQ(poller.HalfMade(), std::vector<std::string>{});
}

TEST_F(SysfsMirrorTest, TwoCardsSwitchedTogetherBothComeBackAtTheirOwnLocations) {
    platform::SerialPortHandle first = ports->OpenPort("ttyUSB0");
    platform::SerialPortHandle last = ports->OpenPort("ttyUSB6");
    ASSERT_TRUE(first && last);
    // Within microseconds of each other: both reboots end at the same moment.
    EXPECT_TRUE(WriteBytes(*first, ToBytes(card::kDownloadModeCommand)));
    EXPECT_TRUE(WriteBytes(*last, ToBytes(card::kDownloadModeCommand)));
    ASSERT_TRUE(rack.Card(0).WaitForMode(CardMode::Download));
    ASSERT_TRUE(rack.Card(3).WaitForMode(CardMode::Download));
    EXPECT_EQ(ListElsewhere(),
              (std::vector<std::string>{DownloadLine(0), DownloadLine(3), AtLine(1), AtLine(2)}));
}

TEST_F(SysfsMirrorTest, AnUnpluggedCardsPortsGoAndComeBackWhenItIsPluggedIn) {
    rack.Card(2).Unplug();
    EXPECT_EQ(ListElsewhere({"ttyUSB4"}), (std::vector<std::string>{AtLine(0), AtLine(1), AtLine(3),
                                                                    "ttyUSB4: (does not open)"}));
    std::error_code error;
    EXPECT_THAT(platform::ListFolder(mirror->DevRoot(), error), Not(Contains("ttyUSB4")));
    rack.Card(2).Plug(CardMode::Download);
    EXPECT_THAT(ListElsewhere(), Contains(DownloadLine(2)));
    rack.Card(2).Plug(CardMode::Normal);
    EXPECT_THAT(ListElsewhere({"ttyUSB4"}),
                IsSupersetOf(std::vector<std::string>{AtLine(2), "ttyUSB4: 2.00.00"}));
}

TEST(SysfsMirror, SaysSoOnARackWhosePortsAreNoDevices) {
    ResetProcessState();
    CardRack rack(cardsim::Link::InProcess);
    rack.Add(CardRack::Seat(0));
    ASSERT_TRUE(rack.Start()) << rack.LastError();
    cardsim::SysfsMirror mirror(rack);
    EXPECT_FALSE(mirror.Ok());
    EXPECT_EQ(mirror.Error(), "ttyUSB0 has no device node: the rack is not on ptys");
    EXPECT_TRUE(platform::LinuxPortSystem(mirror.SysfsRoot()).ListPorts().empty());
}

TEST(SysfsTree, NestsEachUsbDeviceUnderItsHubsAndTheListerNamesItByItsLocation) {
    struct Case {
        const char* location;
        const char* path;
    };
    const Case cases[] = {{"1-1", "1-1"},
                          {"1-1.3", "1-1/1-1.3"},
                          {"2-4.1.7", "2-4/2-4.1/2-4.1.7"},
                          {"3-10.2", "3-10/3-10.2"}};
    std::error_code error;
    const std::string folder = platform::MakeTemporaryFolder("dlv-sysfs-test-", error);
    ASSERT_FALSE(folder.empty()) << error.message();
    cardsim::SysfsTree tree(folder + "/sys", folder + "/dev");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(cardsim::SysfsTree::UsbDevicePath(c.location), c.path);
        cardsim::UsbDevice device;
        device.location = c.location;
        device.product = "KR9300E";
        device.serial = std::string("SN") + c.location;
        const std::string name = "ttyACM" + std::to_string(expected.size());
        EXPECT_TRUE(tree.SetUsbDevice(device));
        EXPECT_TRUE(tree.AddUsbTty(name, cardsim::TtyDriver::Acm, c.location, 1, std::nullopt));
        expected.push_back(name + "@" + c.location + " KR9300E SN" + c.location);
    }
    EXPECT_TRUE(tree.Ok()) << tree.Error();
    std::vector<std::string> listed;
    for (const platform::PortInfo& port : platform::LinuxPortSystem(tree.Root()).ListPorts()) {
        listed.push_back(port.name + "@" + port.usbLocation + " " + port.description + " " +
                         port.serialNumber);
    }
    EXPECT_EQ(listed, expected);
    platform::RemoveTree(folder, error);
}

}  // namespace
