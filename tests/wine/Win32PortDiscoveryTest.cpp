// FindPortByDescription on the machine's own port list under Wine: SetupAPI over port devices
// made in the prefix's registry. Each description carries this process's tag, so that tests
// running beside it in the prefix are not found.

#include <gtest/gtest.h>

#include "PortDevices.h"
#include "control/PortDiscovery.h"
#include "link/Slots.h"
#include "platform/PortSystem.h"
#include "support/ProcessState.h"

namespace {

using wine_tests::PortDevice;
using wine_tests::ProcessTag;

std::string Instance(const std::string& key) {
    return "USB\\VID_1D6B&PID_0105&MI_02\\" + ProcessTag() + "_" + key;
}

class Win32PortDiscovery : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetPortSystem(nullptr);  // the machine's ports
    }
    void TearDown() override { ResetProcessState(); }

    const std::string pattern = "VCOM " + ProcessTag();
};

TEST_F(Win32PortDiscovery, LastMatchInSetupApisOrderThatNoSlotHolds) {
    PortDevice other(Instance("0"), "Diagnostics " + ProcessTag(), "COM70");
    EXPECT_EQ(FindPortByDescription(pattern), "");

    PortDevice first(Instance("1"), "USB " + pattern + " (first)", "COM71");
    PortDevice second(Instance("2"), "USB " + pattern + " (second)", "COM72");
    PortDevice halfMade(Instance("3"), "USB " + pattern + " (half)", "COM73",
                        PortDevice::Parts::NoPortName);
    PortDevice otherCase(Instance("4"), "USB vcom " + ProcessTag(), "COM74");
    EXPECT_EQ(FindPortByDescription(pattern), "COM72");

    g_strSlotPort.Set(0, "COM72");  // the port slot 0 uses already
    EXPECT_EQ(FindPortByDescription(pattern), "COM71");
    g_strSlotPort.Set(3, "COM71");
    EXPECT_EQ(FindPortByDescription(pattern), "");
}

}  // namespace
