// The udev rule against fake device descriptions, and against udev itself where it can run.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/UdevRules.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using testing::Not;

namespace {

std::string RuleText() {
    std::ifstream in(DLV_UDEV_RULE_FILE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Fake devices, laid out as the kernel lays out USB serial ports ----

UdevDevice UsbDevice(const std::string& product) {
    return {"1-1", "usb", {{"idVendor", "1d6b"}, {"idProduct", "0104"}, {"product", product}}};
}

UdevDevice UsbInterface(const std::string& text) {
    UdevDevice interface {
        "1-1:1.0", "usb", {
            { "bInterfaceNumber", "00" }
        }
    };
    if (!text.empty()) interface.attributes["interface"] = text;
    return interface;
}

// What sits above the USB device: the root hub and the host controller.
void AddBus(std::vector<UdevDevice>& chain) {
    chain.push_back({"usb1", "usb", {{"idVendor", "1d6b"}, {"product", "xHCI Host Controller"}}});
    chain.push_back({"0000:00:14.0", "pci", {{"vendor", "0x8086"}}});
}

enum class Driver { UsbSerial, Acm };

// A tty of `driver` on an interface whose string is `interfaceText` (none when empty).
std::vector<UdevDevice> TtyChain(Driver driver, const std::string& interfaceText,
                                 const std::string& product = "KR9300E") {
    std::vector<UdevDevice> chain;
    if (driver == Driver::UsbSerial) {
        chain.push_back({"ttyUSB0", "tty", {{"dev", "188:0"}}});
        chain.push_back({"ttyUSB0", "usb-serial", {{"port_number", "0"}}});
    } else {
        chain.push_back({"ttyACM0", "tty", {{"dev", "166:0"}}});
    }
    chain.push_back(UsbInterface(interfaceText));
    chain.push_back(UsbDevice(product));
    AddBus(chain);
    return chain;
}

// Another device of the card's interface that is not a tty (a network interface).
std::vector<UdevDevice> NetChain(const std::string& interfaceText) {
    std::vector<UdevDevice> chain = {{"wwan0", "net", {{"address", "02:00:00:00:00:01"}}}};
    chain.push_back(UsbInterface(interfaceText));
    chain.push_back(UsbDevice("KR9300E"));
    AddBus(chain);
    return chain;
}

struct RuleCase {
    const char* name;
    const char* action;
    std::vector<UdevDevice> chain;
    bool isCardPort;
};

class UdevRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(UdevRuleTest, MarksTheCardsPortsAndNothingElse) {
    UdevEvent event;
    event.action = GetParam().action;
    event.chain = GetParam().chain;
    const std::optional<std::string> refused = ApplyUdevRules(RuleText(), event);
    ASSERT_FALSE(refused) << *refused;

    if (GetParam().isCardPort) {
        EXPECT_EQ(event.env["ID_MM_DEVICE_IGNORE"], "1");
        EXPECT_EQ(event.env["ID_MM_PORT_IGNORE"], "1");
        EXPECT_EQ(event.tags, std::set<std::string>{"uaccess"});
    } else {
        EXPECT_TRUE(event.env.empty());
        EXPECT_TRUE(event.tags.empty());
    }
}

const char kAt[] = "Korvan ZOKA Diagnoses";
const char kVcom[] = "KR9200 USB VCOM";

INSTANTIATE_TEST_SUITE_P(
    Devices, UdevRuleTest,
    testing::Values(
        RuleCase{"UsbSerialAtPort", "add", TtyChain(Driver::UsbSerial, kAt), true},
        RuleCase{"UsbSerialDownloadPort", "add", TtyChain(Driver::UsbSerial, kVcom), true},
        RuleCase{"AcmAtPort", "add", TtyChain(Driver::Acm, kAt), true},
        RuleCase{"AcmDownloadPort", "add", TtyChain(Driver::Acm, kVcom), true},
        RuleCase{"TextAmidOtherText", "change",
                 TtyChain(Driver::Acm, "Korvan KR9200 USB VCOM (COM7)"), true},
        RuleCase{"UnrelatedSerialAdapter", "add",
                 TtyChain(Driver::UsbSerial, "", "FT232R USB UART"), false},
        RuleCase{"OtherLetterCase", "add", TtyChain(Driver::UsbSerial, "KR9200 usb vcom"), false},
        // The card's modem interface, say: only the two ports the tool uses are marked.
        RuleCase{"OtherInterfaceOfTheCard", "add",
                 TtyChain(Driver::Acm, "Korvan Modem", std::string(kVcom) + " Card"), false},
        RuleCase{"RemoveEvent", "remove", TtyChain(Driver::UsbSerial, kAt), false},
        RuleCase{"NetworkInterfaceOnTheSameUsbInterface", "add", NetChain(kVcom), false}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// ---- The evaluator itself: what it refuses and how the parent walk works ----

struct EvaluatorCase {
    const char* name;
    const char* rules;
    bool refused;
    bool tagged;
};

class UdevEvaluatorTest : public testing::TestWithParam<EvaluatorCase> {};

TEST_P(UdevEvaluatorTest, JudgesOnlyWhatItUnderstands) {
    UdevEvent event;
    event.chain = TtyChain(Driver::UsbSerial, kAt);
    const std::optional<std::string> refused = ApplyUdevRules(GetParam().rules, event);
    EXPECT_EQ(refused.has_value(), GetParam().refused) << refused.value_or("");
    EXPECT_EQ(event.tags.count("t") == 1, GetParam().tagged);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UdevEvaluatorTest,
    testing::Values(
        EvaluatorCase{"ParentKeysOnOneDevice",
                      "SUBSYSTEMS==\"usb\", ATTRS{interface}==\"Korvan*\", TAG+=\"t\"\n", false,
                      true},
        // usb-serial has no interface string: the two keys match only on different devices.
        EvaluatorCase{"ParentKeysSplitOverTwoDevices",
                      "SUBSYSTEMS==\"usb-serial\", ATTRS{interface}==\"Korvan*\", TAG+=\"t\"\n",
                      false, false},
        EvaluatorCase{"MissingAttributeFailsNotEqual", "ATTR{nothing}!=\"x\", TAG+=\"t\"\n", false,
                      false},
        EvaluatorCase{"Alternatives", "KERNEL==\"ttyACM*|ttyUSB*\", TAG+=\"t\"\n", false, true},
        EvaluatorCase{"GotoSkipsToItsLabel",
                      "GOTO=\"end\"\nTAG+=\"t\"\nLABEL=\"end\"\nTAG+=\"u\"\n", false, false},
        EvaluatorCase{"GotoWithoutLabel", "GOTO=\"nowhere\"\n", true, false},
        EvaluatorCase{"UnknownKey", "DRIVERS==\"ftdi_sio\", TAG+=\"t\"\n", true, false},
        EvaluatorCase{"UnknownAssignment", "RUN+=\"/bin/true\"\n", true, false},
        EvaluatorCase{"MissingComma", "KERNEL==\"tty*\" TAG+=\"t\"\n", true, false}),
    [](const testing::TestParamInfo<EvaluatorCase>& info) { return std::string(info.param.name); });

// ---- udev itself reads the rule ----

constexpr char kEtcRulesDir[] = "/etc/udev/rules.d";
// A device without a device node: udevadm test creates no link in /dev for it.
constexpr char kQuietDevice[] = "/devices/system/cpu/cpu0";

// Child of fork(): a private mount namespace in which /etc/udev/rules.d is `rulesDir` and /run
// is empty, so that udevadm test reads our rules and writes its database nowhere real.
[[noreturn]] void RunUdevadmTestIsolated(const std::string& rulesDir, const std::string& output) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
    if (unshare(CLONE_NEWNS) != 0) _exit(121);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(121);
    if (mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0) _exit(121);
    if (mount(rulesDir.c_str(), kEtcRulesDir, nullptr, MS_BIND, nullptr) != 0) _exit(121);
    execlp("udevadm", "udevadm", "test", "--action=add", kQuietDevice, nullptr);
    _exit(122);
}

TEST(UdevadmTest, ReadsTheRuleWithoutComplaint) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    if (!std::filesystem::is_directory(kEtcRulesDir) ||
        !std::filesystem::exists(std::string("/sys") + kQuietDevice)) {
        GTEST_SKIP() << "no " << kEtcRulesDir << " or no /sys" << kQuietDevice;
    }
    TempDir dir;
    const std::string rulesDir = dir.File("rules.d");
    std::filesystem::create_directory(rulesDir);
    std::filesystem::copy_file(DLV_UDEV_RULE_FILE, rulesDir + "/70-kr9300e.rules");
    // Shows that udev's complaints reach the output at all.
    std::ofstream(rulesDir + "/71-broken.rules") << "KERNEL==\"tty*\", NOSUCHKEY=\"1\"\n";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunUdevadmTestIsolated(rulesDir, dir.File("output"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 121) GTEST_SKIP() << "no private mount namespace here";
    if (WEXITSTATUS(status) == 122) GTEST_SKIP() << "udevadm is not installed";

    std::ifstream in(dir.File("output"));
    std::stringstream output;
    output << in.rdbuf();
    ASSERT_THAT(output.str(), HasSubstr("/etc/udev/rules.d/71-broken.rules:1"));
    EXPECT_THAT(output.str(), HasSubstr("Reading rules file: /etc/udev/rules.d/70-kr9300e.rules"));
    EXPECT_THAT(output.str(), Not(HasSubstr("/etc/udev/rules.d/70-kr9300e.rules:")));
}

}  // namespace
