// FindPortByDescription on the Linux port list of a fake sysfs tree.

#include <gtest/gtest.h>

#include <optional>

#include "common/MainWindow.h"
#include "control/PortDiscovery.h"
#include "link/Slots.h"
#include "platform/FakeSysfs.h"
#include "platform/PortSystem.h"
#include "platform/linux/LinuxPortSystem.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"

namespace {

// The start of the name decides which fake device AddPort creates: ttyACM gives an ACM port,
// anything else a USB serial one.
struct Port {
    const char* name;  // ttyUSB* or ttyACM*
    const char* interfaceText;
};

struct DiscoveryCase {
    const char* label;
    std::vector<Port> ports;
    std::vector<std::string> heldBySlots;  // slot 0, 1, ...
    const char* pattern;
    // Empty when no port may be found. The same text also ends the expected status line.
    const char* expected;
};

class PortDiscoveryTest : public testing::TestWithParam<DiscoveryCase> {
  protected:
    // The window is registered after the reset. Being a member of the fixture, it still exists
    // when TearDown resets the state again.
    void SetUp() override {
        ResetProcessState();
        SetMainWindow(&window);
    }
    void TearDown() override { ResetProcessState(); }

    // The index gives each port of a case a USB device of its own: index 0 becomes "1-1", index 1
    // becomes "1-2".
    void AddPort(const Port& port, int index) {
        const std::string name = port.name;
        const std::string usbDevice = "1-" + std::to_string(index + 1);
        if (name.rfind("ttyACM", 0) == 0) {
            sysfs.AddAcm(name, usbDevice, 0, std::string(port.interfaceText), "KR9300E");
        } else {
            sysfs.AddUsbSerial(name, usbDevice, 0, std::string(port.interfaceText), "KR9300E");
        }
    }

    FakeSysfs sysfs;
    RecordingWindow window;
};

// The tree is filled and the slots are set before the single lookup. The platform port ttyS0 is
// present in every case, so even NoPortsAtAll runs on a list source with a serial port that must
// not be returned.
TEST_P(PortDiscoveryTest, FindsTheLastFreeMatchingPortAndShowsIt) {
    const DiscoveryCase& c = GetParam();
    for (size_t i = 0; i < c.ports.size(); ++i) AddPort(c.ports[i], int(i));
    sysfs.AddPlatformSerial("ttyS0");
    for (size_t slot = 0; slot < c.heldBySlots.size(); ++slot) {
        // The position in the list is the slot number, so {"", "", "ttyUSB1"} makes slot 2 the
        // holder of ttyUSB1.
        g_strSlotPort.Set(int(slot), c.heldBySlots[slot]);
    }
    platform::LinuxPortSystem system(sysfs.Root(), sysfs.DevRoot());
    platform::SetPortSystem(&system);

    EXPECT_EQ(FindPortByDescription(c.pattern), c.expected);
    // Exactly one status text is expected, also when nothing is found; it then ends right after
    // the colon.
    EXPECT_EQ(window.StatusTexts(),
              std::vector<std::string>{"找到串口2:" + std::string(c.expected)});
}

const char kVcom[] = "KR9200 USB VCOM";

// "Later" does not mean added later: TwoMatchesTheLaterWins adds ttyUSB1 first and still expects
// it over ttyUSB0. In PortHeldBySlotIsSkipped ttyUSB1 would win the same way, but a slot holds it,
// so ttyUSB0 is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortDiscoveryTest,
    testing::Values(
        DiscoveryCase{
            "TwoMatchesTheLaterWins",
            {{"ttyUSB1", kVcom}, {"ttyACM0", "Korvan ZOKA Diagnoses"}, {"ttyUSB0", kVcom}},
            {},
            kVcom,
            "ttyUSB1"},
        DiscoveryCase{
            "OtherLetterCaseDoesNotMatch", {{"ttyUSB0", "KR9200 usb vcom"}}, {}, kVcom, ""},
        DiscoveryCase{"PatternAmidOtherText",
                      {{"ttyACM2", "Korvan KR9200 USB VCOM (ttyACM2) Port"}},
                      {},
                      kVcom,
                      "ttyACM2"},
        DiscoveryCase{"PortHeldBySlotIsSkipped",
                      {{"ttyUSB0", kVcom}, {"ttyUSB1", kVcom}},
                      {"", "", "ttyUSB1"},
                      kVcom,
                      "ttyUSB0"},
        DiscoveryCase{
            "OnlyMatchHeldBySlotLeavesNothing", {{"ttyUSB0", kVcom}}, {"ttyUSB0"}, kVcom, ""},
        DiscoveryCase{
            "SlotNamesCompareWithLetterCase", {{"ttyUSB0", kVcom}}, {"TTYUSB0"}, kVcom, "ttyUSB0"},
        DiscoveryCase{"NoMatch", {{"ttyACM0", "Korvan ZOKA Diagnoses"}}, {}, kVcom, ""},
        DiscoveryCase{"NoPortsAtAll", {}, {}, "Korvan ZOKA Diagnoses", ""}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) {
        // The label becomes part of the test's name, so it must be unique and use only letters and
        // digits.
        return std::string(info.param.label);
    });

// This fixture registers no window, so the lookup must return its port without one to show the
// status text.
class PortDiscoveryWithoutWindowTest : public testing::Test {
  protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override { ResetProcessState(); }
};

TEST_F(PortDiscoveryWithoutWindowTest, StillFindsThePort) {
    FakeSysfs sysfs;
    sysfs.AddAcm("ttyACM0", "1-1", 0, std::string(kVcom), "KR9200");
    platform::LinuxPortSystem system(sysfs.Root());
    platform::SetPortSystem(&system);
    EXPECT_EQ(FindPortByDescription(kVcom), "ttyACM0");
}

// A list that sysfs cannot produce: a matching port without a name, listed last.
class NamelessPortSystem : public platform::PortSystem {
  public:
    // The order matters: the last match wins, so a lookup that did not skip the nameless entry
    // would return an empty name instead of ttyACM0.
    std::vector<platform::PortInfo> ListPorts() override {
        return {{"ttyACM0", kVcom, "/dev/ttyACM0"}, {"", kVcom, "/dev/null"}};
    }
    platform::SerialPortHandle OpenPort(const std::string&) override { return nullptr; }
};

TEST_F(PortDiscoveryWithoutWindowTest, SkipsAPortWithoutAName) {
    NamelessPortSystem system;
    platform::SetPortSystem(&system);
    EXPECT_EQ(FindPortByDescription(kVcom), "ttyACM0");
}

}  // namespace
