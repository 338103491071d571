// The Linux port list on a fake sysfs tree laid out as the kernel lays out serial ttys.

#include <gtest/gtest.h>

#include "platform/FakeSysfs.h"
#include "platform/PortHints.h"
#include "platform/linux/LinuxPortSystem.h"
#include "pty/PtyPair.h"
#include "support/ProcessState.h"

using platform::LinuxPortSystem;
using platform::PortInfo;

namespace {

using cardsim::PtyPair;

// Keeps the order of the list, so comparing the result with a fixed vector checks the sorting too.
std::vector<std::string> Names(const std::vector<PortInfo>& ports) {
    std::vector<std::string> names;
    for (const PortInfo& port : ports) names.push_back(port.name);
    return names;
}

class LinuxPortSystemTest : public testing::Test {
  protected:
    // The open hints outlast a single test, so they are forgotten here and one test's ports cannot
    // silence the hints of the next.
    void SetUp() override {
        ResetProcessState();
        platform::ForgetOpenHints();
    }
    void TearDown() override { ResetProcessState(); }

    FakeSysfs sysfs;
};

TEST_F(LinuxPortSystemTest, ListsUsbTtysWithTheirDescriptionsSortedByName) {
    // A modem with its diagnostics port on interface 2 and a product-only device, added out of
    // order, beside ttys that are not on USB.
    sysfs.AddUsbSerial("ttyUSB1", "1-1", 2, "Korvan ZOKA Diagnoses Interface", "KR9300E");
    sysfs.AddAcm("ttyACM0", "1-2", 0, "KR9200 USB VCOM", "KR9200 Download");
    // std::nullopt stands for a port without an interface string and "" on the next line for one
    // that is empty. Both must fall back to the product.
    sysfs.AddUsbSerial("ttyUSB0", "1-1", 0, std::nullopt, "KR9300E");
    sysfs.AddUsbSerial("ttyUSB2", "1-3", 0, "", "Empty Interface String");
    sysfs.AddPlatformSerial("ttyS0");
    sysfs.AddVirtual("tty1");

    // Nothing is opened here: "/dev" only has to appear in front of the name in devicePath.
    LinuxPortSystem system(sysfs.Root(), "/dev");
    const std::vector<PortInfo> ports = system.ListPorts();
    ASSERT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyUSB2"}));
    EXPECT_EQ(ports[0].description, "KR9200 USB VCOM");
    EXPECT_EQ(ports[1].description, "KR9300E");  // no interface string: the product
    EXPECT_EQ(ports[2].description, "Korvan ZOKA Diagnoses Interface");
    EXPECT_EQ(ports[3].description, "Empty Interface String");
    EXPECT_EQ(ports[0].devicePath, "/dev/ttyACM0");
    EXPECT_EQ(ports[2].devicePath, "/dev/ttyUSB1");
}

TEST_F(LinuxPortSystemTest, ListIsEmptyWithoutUsbTtysOrWithoutSysfs) {
    sysfs.AddPlatformSerial("ttyS0");
    sysfs.AddVirtual("ptmx");
    EXPECT_TRUE(LinuxPortSystem(sysfs.Root()).ListPorts().empty());
    // A missing sysfs root must give an empty list, just as a tree without USB ttys does.
    EXPECT_TRUE(LinuxPortSystem(sysfs.Root() + "/absent").ListPorts().empty());
}

TEST_F(LinuxPortSystemTest, NamesEachPortsUsbDeviceByWhereItIsPluggedIn) {
    // Two cards behind a hub, one with two ports, and a port that is not on USB.
    sysfs.AddUsbSerial("ttyUSB0", "1-1/1-1.3", 0, "Korvan ZOKA Diagnoses", "KR9300E");
    // The same USB device as ttyUSB0, on interface 2: both ports must report one location, which
    // is how ports of one card can be told from those of its twin.
    sysfs.AddUsbSerial("ttyUSB1", "1-1/1-1.3", 2, "Other", "KR9300E");
    sysfs.SetSerial("1-1/1-1.3", "0123456789");
    sysfs.AddAcm("ttyACM0", "1-1/1-1.4", 0, "KR9200 USB VCOM", "KR9200");
    sysfs.AddPlatformSerial("ttyS0");

    const std::vector<PortInfo> ports = LinuxPortSystem(sysfs.Root()).ListPorts();
    ASSERT_EQ(Names(ports), (std::vector<std::string>{"ttyACM0", "ttyUSB0", "ttyUSB1"}));
    // The location is the last part of the path, so the hub "1-1" in front of it does not show.
    EXPECT_EQ(ports[0].usbLocation, "1-1.4");
    EXPECT_EQ(ports[1].usbLocation, "1-1.3");
    EXPECT_EQ(ports[2].usbLocation, "1-1.3");
    // No SetIds call was made, so these are the ids that a simulated device has from the start.
    EXPECT_EQ(ports[1].vendorId, "1d6b");
    EXPECT_EQ(ports[1].productId, "0104");
    EXPECT_EQ(ports[1].serialNumber, "0123456789");
    EXPECT_EQ(ports[0].serialNumber, "");  // the device has none
}

TEST_F(LinuxPortSystemTest, ListsAfreshOnEveryCall) {
    // One object serves both calls, so a list kept from the first, empty one would hide the port
    // added in between.
    LinuxPortSystem system(sysfs.Root());
    EXPECT_TRUE(system.ListPorts().empty());
    sysfs.AddAcm("ttyACM3", "2-1", 1, "KR9200 USB VCOM", "KR9200");
    EXPECT_EQ(Names(system.ListPorts()), std::vector<std::string>{"ttyACM3"});
}

TEST_F(LinuxPortSystemTest, OpensListedPortsUnderTheDeviceRootOnly) {
    PtyPair pty;
    sysfs.AddUsbSerial("ttyUSB0", "1-1", 0, "KR9200 USB VCOM", "KR9200");
    // The link under DevRoot() leads to a real pty, so what is written to the opened port can be
    // read back at the other end.
    sysfs.LinkDevice("ttyUSB0", pty.SlavePath());
    sysfs.AddPlatformSerial("ttyS0");
    // ttyS0 gets a working node as well, so that its refusal below can only come from its absence
    // from the list, not from a failed open.
    sysfs.LinkDevice("ttyS0", pty.SlavePath());
    LinuxPortSystem system(sysfs.Root(), sysfs.DevRoot());

    platform::SerialPortHandle port = system.OpenPort("ttyUSB0");
    ASSERT_NE(port, nullptr);
    const uint8_t byte = 0x7E;
    EXPECT_EQ(port->Write(&byte, 1), platform::WriteResult::Done);
    EXPECT_EQ(pty.Receive(1), std::vector<uint8_t>{0x7E});
    port->Close();

    // Only a name exactly as listed may open. ttyS0 has a node but is not on USB, ttyUSB9 does not
    // exist, and the last two spell a listed port through "..", which a plain join with the device
    // root would let through.
    for (const std::string name : {"ttyS0", "ttyUSB9", "", "../dev/ttyUSB0", "x/../ttyUSB0"}) {
        EXPECT_EQ(system.OpenPort(name), nullptr) << name;
    }
}

}  // namespace
