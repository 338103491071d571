// The Win32 port list on port devices made in the Wine prefix's registry. Tests of other
// processes may run in the same prefix at the same time: each looks only at the devices
// whose descriptions carry its own process tag, and none uses the card's own descriptions,
// which the whole-upgrade test searches for.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "PortDevices.h"
#include "platform/Platform.h"
#include "platform/win32/Win32PortSystem.h"

namespace {

using wine_tests::PortDevice;
using wine_tests::ProcessTag;

std::string Instance(const std::string& key) {
    return "USB\\VID_1D6B&PID_0104&MI_00\\" + ProcessTag() + "_" + key;
}

// Our own ports, as "name=description", in list order.
std::vector<std::string> OwnPorts() {
    std::vector<std::string> own;
    for (const platform::PortInfo& port : platform::Win32PortSystem().ListPorts()) {
        if (port.description.find(ProcessTag()) == std::string::npos) continue;
        own.push_back(port.name + "=" + port.description);
        EXPECT_EQ(port.devicePath, "\\\\.\\" + port.name);
    }
    return own;
}

TEST(Win32PortSystem, ListsPresentPortDevicesWithDescriptionAndName) {
    EXPECT_TRUE(OwnPorts().empty());
    const std::string description = "DLV test port " + ProcessTag() + " 端口";
    {
        PortDevice device(Instance("a"), description, "COM7");
        EXPECT_EQ(OwnPorts(), std::vector<std::string>{"COM7=" + description});
    }
    EXPECT_TRUE(OwnPorts().empty());  // removed: absent again
}

platform::PortInfo OwnPort(const std::string& name) {
    for (const platform::PortInfo& port : platform::Win32PortSystem().ListPorts()) {
        if (port.name == name && port.description.find(ProcessTag()) != std::string::npos)
            return port;
    }
    ADD_FAILURE() << "no port " << name;
    return {};
}

TEST(Win32PortSystem, NamesEachPortsUsbDeviceByWhereItIsPluggedIn) {
    // A card's AT port on an interface of its composite device, and the download port it comes
    // back with as a device of its own with a serial number, both at one hub port; a port of
    // another card; a port that is not on USB.
    const std::string tag = ProcessTag();
    const std::string here = "Port_#0003.Hub_#0001";
    PortDevice atPort(Instance("at"), "DLV at " + tag, "COM41", PortDevice::Parts::Whole, here);
    PortDevice downloadPort("USB\\VID_1D6B&PID_0105\\" + tag + "SN42", "DLV download " + tag,
                            "COM42", PortDevice::Parts::Whole, here);
    PortDevice otherCard(Instance("other"), "DLV other " + tag, "COM43", PortDevice::Parts::Whole,
                         "Port_#0004.Hub_#0001");
    PortDevice notUsb("ACPI\\PNP0501\\" + tag, "DLV serial " + tag, "COM44",
                      PortDevice::Parts::Whole, "on the board");

    const platform::PortInfo at = OwnPort("COM41");
    const platform::PortInfo download = OwnPort("COM42");
    EXPECT_EQ(at.usbLocation, here);
    EXPECT_EQ(download.usbLocation, here);
    EXPECT_EQ(OwnPort("COM43").usbLocation, "Port_#0004.Hub_#0001");
    EXPECT_EQ(OwnPort("COM44").usbLocation, "");
    EXPECT_EQ(at.vendorId, "1d6b");
    EXPECT_EQ(at.productId, "0104");
    EXPECT_EQ(download.productId, "0105");
    EXPECT_EQ(at.serialNumber, "");  // an interface's id holds none
    // Device ids are upper case, so is the serial number read from one.
    std::string serial = tag + "SN42";
    for (char& c : serial) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(download.serialNumber, serial);
}

TEST(Win32PortSystem, KeepsSetupApisOrder) {
    // Wine lists a class in the order of the device keys; names sorted would give COM10
    // first. The last match wins, so the order must not change on the way up.
    const std::string tag = ProcessTag();
    PortDevice first(Instance("1"), "DLV test port " + tag, "COM9");
    PortDevice second(Instance("2"), "DLV test port " + tag, "COM10");
    PortDevice third(Instance("3"), "DLV test port " + tag, "COM11");
    EXPECT_EQ(OwnPorts(),
              (std::vector<std::string>{"COM9=DLV test port " + tag, "COM10=DLV test port " + tag,
                                        "COM11=DLV test port " + tag}));
}

TEST(Win32PortSystem, SkipsHalfMadeDevices) {
    const std::string tag = ProcessTag();
    PortDevice noPortName(Instance("1"), "no port name " + tag, "COM31",
                          PortDevice::Parts::NoPortName);
    PortDevice noDescription(Instance("2"), "no description " + tag, "COM32",
                             PortDevice::Parts::NoDescription);
    PortDevice whole(Instance("3"), "whole " + tag, "COM33");
    PortDevice noClass(Instance("4"), "not a port " + tag, "COM34", PortDevice::Parts::NoClass);
    EXPECT_EQ(OwnPorts(), std::vector<std::string>{"COM33=whole " + tag});
}

TEST(Win32PortSystem, DeviceComingAndGoingUnderASearchEvery10Ms) {
    // As the download worker searches while the card reboots: every listing sees the device
    // whole or not at all, and sees it come and go.
    const std::string description = "DLV download port " + ProcessTag();
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::atomic<int> wrong{0};
    std::thread searcher([&] {
        while (!stop.load()) {
            for (const std::string& port : OwnPorts()) {
                if (port == "COM41=" + description)
                    ++seen;
                else
                    ++wrong;
            }
            ::platform::Sleep(10);
        }
    });
    auto waitFor = [&](auto condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    for (int round = 0; round < 5; ++round) {
        auto device = std::make_unique<PortDevice>(Instance("x"), description, "COM41");
        const int before = seen.load();
        EXPECT_TRUE(waitFor([&] { return seen.load() > before; })) << "round " << round;
        device.reset();
        EXPECT_TRUE(waitFor([&] { return OwnPorts().empty(); })) << "round " << round;
    }
    stop = true;
    searcher.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
