// The detection worker against the simulated card. The worker never returns, so every case
// runs in a child process that ends with the worker's own exit or with rig::EndChild.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/MemoryPortSystem.h"
#include "common/CardInterface.h"
#include "common/ControlIds.h"
#include "common/SharedState.h"
#include "control/CardDetection.h"
#include "link/TransferSettings.h"
#include "platform/Platform.h"
#include "platform/PortSystem.h"
#include "support/UpgradeRig.h"

namespace {

using cardsim::CardConfig;
using cardsim::Transcript;
using cardsim::VersionReply;
using testing::ExitedWithCode;
using Kind = WindowEvent::Kind;

// Expected texts, compared byte for byte with what the worker shows. kMismatch and kIdleStatus are
// beginnings: the version read, or the name of the port found, follows the colon, and nothing
// follows it when there is none.
constexpr char kReadError[] = "读取卡侧版本号出错\r\n请重新插拔数据卡升级";
constexpr char kMismatch[] = "版本号匹配错误:";
constexpr char kIdleStatus[] = "找到串口2:";
constexpr char kDetecting[] = "设备检测中...";
constexpr char kReadingVersion[] = "正在读取硬件版本号";
constexpr char kSwitching[] = "正在设置下载标记位及重启数据卡...";
// Real-time limit for one wait on the card, the window or a port, so that a worker that hangs
// fails the case instead of blocking the run.
constexpr uint32_t kBoundMs = 20000;

class DetectionTest : public testing::Test {
  protected:
    void SetUp() override {
        rig::UseThreadsafeDeathTests();
        // Reads withHynixCfg at this moment, so a derived fixture has to set the flag before it
        // calls this SetUp.
        rig::WriteSampleFiles(dir, withHynixCfg);
    }
    rig::ScenarioDir dir;
    bool withHynixCfg = true;
};

// The history of one control's texts in the order they were set. Comparing the whole list also
// catches a text that was set twice or too often.
std::vector<std::string> LabelTexts(const RecordingWindow& window, int controlId) {
    std::vector<std::string> texts;
    for (const WindowEvent& event : window.EventsOf(Kind::ControlText)) {
        if (event.controlId == controlId) texts.push_back(event.text);
    }
    return texts;
}

// True when the wanted texts occur in this order, with others allowed between them. For texts {a,
// b, c} and wanted {a, c}, next goes to 1 at a, stays at b and reaches 2 at c. An empty wanted
// list is met at once.
bool HasInOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& text : texts) {
        if (next < wanted.size() && text == wanted[next]) ++next;
    }
    return next == wanted.size();
}

// Waits until the card has counted at least this many version queries and switch commands. The
// counts run from the start of the case, so a second pass is awaited with 2, not with 1 more.
bool CardSaw(const cardsim::SimulatedCard& card, int queries, int switches) {
    return card.WaitUntil(
        [&](const Transcript& t) {
            return t.versionQueries >= queries && t.downloadModeCommands >= switches;
        },
        kBoundMs);
}

// ---------------------------------------------------------------------------------------------
// No card.

[[noreturn]] void RunWithoutCard(const std::string& dataDir) {
    CardConfig config;
    config.initialMode = cardsim::CardMode::Unplugged;
    // A port that is listed although the card is unplugged. It must not be taken for the card's
    // port, or its name would follow the colon in the status text.
    config.decoys.push_back({"ttyS0", "Communications Port (COM1)", true, false});
    rig::UpgradeRig rig(dataDir, config);
    StartDetection();
    rig::Require(rig::WaitForIdlePasses(rig.window, 3), "three passes that find nothing");

    for (const std::string& status : rig.window.StatusTexts()) {
        rig::Require(status == kIdleStatus, "a pass found a port: " + status);
    }
    // Equality with a list of one text: later passes that find nothing must not set the label
    // again.
    rig::Require(LabelTexts(rig.window, IDC_MAIN_LABEL) == std::vector<std::string>{kDetecting},
                 "the main label changed");
    rig::Require(rig.window.EventsOf(Kind::StandardBox).empty(), "a message box was shown");
    rig::Require(g_pJob.load() == nullptr && g_strPresetImage.Empty(), "an image was chosen");
    // The worker is still searching at this point, so the child has to be ended from here.
    rig::EndChild(true, "no card");
}

TEST_F(DetectionTest, WithoutCardEveryPassFindsNothing) {
    EXPECT_EXIT(RunWithoutCard(dir.Path()), ExitedWithCode(rig::kChildPassed), "child passed");
}

// The core's time on a clock of the test's own: each thread's Sleep calls add up to its time,
// so that the period of the search is seen in whole milliseconds, whatever the machine's load.
thread_local uint64_t t_clockMs = 0;

// Stands in for the core's Sleep: it takes no real time and adds the pause to the calling thread's
// clock. The yield lets other threads run while the worker goes through its passes without
// waiting.
void CountingSleep(uint32_t ms) {
    t_clockMs += ms;
    std::this_thread::yield();
}

// The machine's port list, with the clock of the thread that lists it at each listing. The
// listing after the last one wanted waits for good: the search stops there.
class TimedPortSystem : public platform::PortSystem {
  public:
    // `wanted` is the number of listings let through. The wrapped port system is held by reference
    // and has to outlive this object.
    TimedPortSystem(platform::PortSystem& ports, size_t wanted)
        : m_ports(ports), m_wanted(wanted) {}

    // With wanted = 4, the first four calls pass straight through, since the count is at most 4.
    // The fifth makes it 5, and as the list only grows the wait never ends. Waiting releases the
    // mutex, so Times() can still read the list.
    std::vector<platform::PortInfo> ListPorts() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_times.push_back(t_clockMs);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_times.size() <= m_wanted; });
        return m_ports.ListPorts();
    }
    platform::SerialPortHandle OpenPort(const std::string& name) override {
        return m_ports.OpenPort(name);
    }
    // The clock at the wanted listings, once they have happened (bounded, real time).
    std::vector<uint64_t> Times() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for one listing more than wanted: the fifth shows that the four before it are
        // recorded and that the search has stopped. The fifth time itself is left out of the
        // result.
        m_changed.wait_for(lock, std::chrono::milliseconds(kBoundMs),
                           [this] { return m_times.size() > m_wanted; });
        return std::vector<uint64_t>(m_times.begin(), m_times.begin() + long(m_wanted));
    }

  private:
    platform::PortSystem& m_ports;
    const size_t m_wanted;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex and only ever added to; both waits rest on its size.
    std::vector<uint64_t> m_times;
};

[[noreturn]] void RunSearchPeriod(const std::string& dataDir) {
    CardConfig config;
    config.initialMode = cardsim::CardMode::Unplugged;
    rig::UpgradeRig rig(dataDir, config);
    // Made after the rig, so that it wraps the port system that is current by then. The wrapper
    // and the counting sleep must both be in place before the worker starts, or its first pause
    // would be missed.
    TimedPortSystem ports(platform::CurrentPortSystem(), 4);
    platform::SetPortSystem(&ports);
    platform::SetSleepFunction(&CountingSleep);
    StartDetection();

    const std::vector<uint64_t> times = ports.Times();
    rig::Require(times.size() == 4, "fewer than four listings");
    // Four listings give three gaps. Each can be held to exactly 2000 ms because the clock adds up
    // requested pauses and not elapsed time, so a slow machine changes nothing.
    for (size_t i = 1; i < times.size(); ++i) {
        rig::Require(times[i] - times[i - 1] == 2000, "listing " + std::to_string(i) + " came " +
                                                          std::to_string(times[i] - times[i - 1]) +
                                                          " ms after the one before");
    }
    rig::EndChild(true, "every two seconds");
}

TEST_F(DetectionTest, WithoutCardSearchesEveryTwoSeconds) {
    EXPECT_EXIT(RunSearchPeriod(dir.Path()), ExitedWithCode(rig::kChildPassed), "child passed");
}

// ---------------------------------------------------------------------------------------------
// The bytes on the AT port, with the test in the card's place on an in-process port.

// Exactly `count` bytes of one open of the port, or fewer when the tool closed it first.
std::string ReadExactly(cardsim::MemoryPort& port, size_t count) {
    std::string bytes(count, '\0');
    port.StartRead(reinterpret_cast<uint8_t*>(bytes.data()), count, kBoundMs);
    bytes.resize(port.WaitRead().count);
    return bytes;
}

[[noreturn]] void RunAtExchange(const std::string& dataDir) {
    CardConfig unplugged;
    // The rig's own card stays out of the way: the port system set below replaces the rig's, and
    // the test plays the card.
    unplugged.initialMode = cardsim::CardMode::Unplugged;
    rig::UpgradeRig rig(dataDir, unplugged);
    cardsim::MemoryPortSystem ports;
    ports.Add("ttyUSB3", "Korvan ZOKA Diagnoses Interface (ttyUSB3)");
    platform::SetPortSystem(&ports);
    StartDetection();

    // Waits for the tool to open the port and gives the test the other end of that one open; a
    // null result means it was not opened.
    const std::shared_ptr<cardsim::MemoryPort> first = ports.NextOpen("ttyUSB3");
    rig::Require(first != nullptr, "the AT port was not opened");
    const std::string query = ReadExactly(*first, card::kHardwareVersionQueryLength);
    // The length is written out so that it is checked too: 2 bytes of line end, 8 of command and 2
    // of line end make 12.
    rig::Require(query == std::string("\r\nAT^HVER=\r\n", 12), "query: " + query);
    const std::string reply = "\r\n^HVER:2.00.00\r\n\r\nOK\r\n";
    rig::Require(first->Write(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()) ==
                     platform::WriteResult::Done,
                 "reply");
    // Read from the same open as the query, so the worker must keep the port open from the version
    // reply to the switch command. The expected 13 bytes are 11 of command and 2 of line end.
    const std::string command = ReadExactly(*first, card::kDownloadModeCommandLength);
    rig::Require(command == std::string("AT^DDLOAD=1\r\n", 13), "switch command: " + command);
    // The port is still listed: the next pass, after the pause, opens it and asks again.
    const std::shared_ptr<cardsim::MemoryPort> next = ports.NextOpen("ttyUSB3");
    rig::Require(next != nullptr, "the next pass does not open the port");
    const std::string again = ReadExactly(*next, card::kHardwareVersionQueryLength);
    rig::Require(again == query, "the next pass does not ask again: " + again);
    // Checked once the second query has come, because the worker writes the state before the pause
    // that precedes that pass. The query is still unanswered here, so no second job has set the
    // state back to 1.
    rig::Require(g_nUpgradeState.load() == kUpgradeSwitched, "upgrade state is not 2");
    rig::EndChild(true, "AT exchange");
}

TEST_F(DetectionTest, SendsTheQueryAndTheSwitchCommandByteForByte) {
    EXPECT_EXIT(RunAtExchange(dir.Path()), ExitedWithCode(rig::kChildPassed), "child passed");
}

// ---------------------------------------------------------------------------------------------
// Replies that end the process with exit code 0.

struct EndCase {
    // One reply that ends the process: `name` becomes the test's suffix, and `message` is the
    // whole text expected in the box.
    const char* name;
    VersionReply reply;
    std::string version;
    bool withHynixCfg;
    std::string message;
};

// Keeps GoogleTest from printing the parameter as raw bytes in its test names and failure
// messages.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class DetectionEndCases : public DetectionTest, public testing::WithParamInterface<EndCase> {
  protected:
    void SetUp() override {
        // Must come before the base SetUp, which writes the sample files according to this flag.
        withHynixCfg = GetParam().withHynixCfg;
        DetectionTest::SetUp();
    }
};

[[noreturn]] void RunUntilProcessEnds(const std::string& dataDir, const EndCase& c) {
    CardConfig config;
    config.versionReply = c.reply;
    config.version = c.version;
    rig::UpgradeRig rig(dataDir, config);
    // Set before the worker starts, so that no box is missed. The count goes to the child's
    // stderr, the only output that EXPECT_EXIT can match; 0 there means that the card was left in
    // its normal mode.
    rig.SetHook([&rig](const WindowEvent& event) {
        if (event.kind != Kind::StandardBox) return;
        const Transcript t = rig.card.GetTranscript();
        std::fprintf(stderr, "switch commands when the box shows: %d\n", t.downloadModeCommands);
    });
    StartDetection();
    // This thread only waits: the exit code under test has to come from the worker's own way out,
    // not from the rig.
    rig::WaitForProcessEnd();
}

TEST_P(DetectionEndCases, EndsWithTheMessageAndExitCodeZero) {
    const EndCase& c = GetParam();
    EXPECT_EXIT(RunUntilProcessEnds(dir.Path(), c), ExitedWithCode(0),
                rig::HasInOrder({rig::BoxTrace(c.message), "switch commands when the box shows: 0",
                                 "process exit, code 0"}));
}

// An echo, an overlong line and silence count as read errors. A reply that can be read but not
// matched gives the mismatch text with whatever followed the colon: nothing for NoColon, a version
// with its blank kept for BlankAfterColon. A known version whose configuration file is missing
// ends the same way as an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Replies, DetectionEndCases,
    testing::Values(
        EndCase{"EchoedCommand", VersionReply::Echo, card::kVersionSamsung, true, kReadError},
        EndCase{"LineTooLong", VersionReply::LongLine, card::kVersionSamsung, true, kReadError},
        EndCase{"SilentCard", VersionReply::NoReply, card::kVersionSamsung, true, kReadError},
        EndCase{"NoColon", VersionReply::NoColon, card::kVersionSamsung, true, kMismatch},
        EndCase{"BlankAfterColon", VersionReply::BlankAfterColon, card::kVersionSamsung, true,
                std::string(kMismatch) + " 2.00.00"},
        EndCase{"UnsupportedVersion", VersionReply::Normal, "3.00.00", true,
                std::string(kMismatch) + "3.00.00"},
        EndCase{"ConfigurationFileMissing", VersionReply::Normal, card::kVersionHynix, false,
                std::string(kMismatch) + card::kVersionHynix}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Accepted versions: configuration, preset image, labels, the switch and the upgrade state.

struct VersionCase {
    // One accepted version: what the card reports and how it sends it, then the payload size and
    // the image file that must be chosen for it.
    const char* name;
    std::string version;
    // 0 leaves the reply without pauses; 3 makes the card send it three bytes at a time.
    size_t pieceSize;
    uint32_t payloadSize;  // what the version's configuration file sets
    std::string image;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class DetectionVersionCases : public DetectionTest,
                              public testing::WithParamInterface<VersionCase> {};

[[noreturn]] void RunAcceptedVersion(const std::string& dataDir, const VersionCase& c) {
    CardConfig config;
    config.version = c.version;
    config.replyPieceSize = c.pieceSize;
    // With pieces, the 100 ms pause between them makes the reply arrive over several reads, so the
    // worker has to put the line together before it judges the version.
    config.replyPiecePauseMs = c.pieceSize > 0 ? 100 : 0;
    rig::UpgradeRig rig(dataDir, config);
    StartDetection();
    rig::Require(CardSaw(rig.card, 1, 1), "the card was not switched");
    // The first pass that finds no AT port comes after the pause that follows the state 2.
    rig::Require(rig::WaitForIdlePasses(rig.window, 1), "no pass after the switch");

    // The preset is a full path: the data folder, the platform's separator and the version's image
    // name.
    rig::Require(g_strPresetImage.Get() == dataDir + platform::PathSeparator() + c.image,
                 "preset image " + g_strPresetImage.Get());
    // The two configuration files set different payload sizes, so the size tells which of them was
    // loaded.
    rig::Require(g_nPayloadSize.load() == c.payloadSize, "the other configuration was loaded");
    rig::Require(rig.window.LastControlText(IDC_HW_VERSION) == "硬件版本号: " + c.version,
                 "version label " + rig.window.LastControlText(IDC_HW_VERSION));
    rig::Require(HasInOrder(LabelTexts(rig.window, IDC_MAIN_LABEL),
                            {kDetecting, kReadingVersion, "正在检查文件完整性...", kSwitching}),
                 "main label texts out of order");
    // One pass means one press, one validation and one published job; a second of any of them
    // would mean that the image was offered again.
    rig::Require(rig.window.EventsOf(Kind::BurnPress).size() == 1, "not one burn press");
    rig::Require(rig.Verifications() == 1 && rig.PublishedJobs() == 1,
                 "the image was not accepted once");
    rig::Require(g_nUpgradeState.load() == kUpgradeSwitched, "upgrade state is not 2");
    rig::EndChild(true, "version " + c.version);
}

TEST_P(DetectionVersionCases, ChoosesConfigurationAndImageAndSwitchesTheCard) {
    EXPECT_EXIT(RunAcceptedVersion(dir.Path(), GetParam()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

INSTANTIATE_TEST_SUITE_P(Versions, DetectionVersionCases,
                         testing::Values(VersionCase{"Samsung", card::kVersionSamsung, 0,
                                                     rig::kSumsangPayloadSize, "datafile_s"},
                                         VersionCase{"Hynix", card::kVersionHynix, 0,
                                                     rig::kHynixPayloadSize, "datafile_h"},
                                         VersionCase{"HynixReplyInPieces", card::kVersionHynix, 3,
                                                     rig::kHynixPayloadSize, "datafile_h"}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// Passes after the first.

[[noreturn]] void RunCardThatDoesNotSwitch(const std::string& dataDir) {
    CardConfig config;
    // The card gets the command but stays in its normal mode, so its AT port is still there at the
    // next pass.
    config.switchOnDownloadCommand = false;
    rig::UpgradeRig rig(dataDir, config);
    StartDetection();
    rig::Require(CardSaw(rig.card, 2, 2), "the card was not asked twice");
    // A wait and not a plain check, because the card may have counted the second command before
    // the job is seen here.
    rig::Require(rig.WaitForPublishedJobs(2), "the second press published no job");
    // At least two, since the passes go on while the test looks and a third press may already have
    // come.
    rig::Require(rig.window.EventsOf(Kind::BurnPress).size() >= 2, "the button was pressed once");
    // No state check here: the second job's 1 and the second switch's 2 race, as they may.
    rig::Require(rig.Verifications() == 1, "the image was validated again");
    rig::EndChild(true, "switched again");
}

TEST_F(DetectionTest, CardThatDoesNotSwitchIsSwitchedAgainOnTheNextPass) {
    EXPECT_EXIT(RunCardThatDoesNotSwitch(dir.Path()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

[[noreturn]] void RunPortThatOpensLate(const std::string& dataDir) {
    CardConfig config;
    // The first two opens fail and the third succeeds, so the status line names the port three
    // times before the version is read.
    config.atOpenFailures = 2;
    rig::UpgradeRig rig(dataDir, config);
    StartDetection();
    rig::Require(CardSaw(rig.card, 1, 1), "the card was not switched");
    // Counts the status texts that name the port up to the first reading label. The status is set
    // before the open is tried, so the pass that succeeds is counted as well.
    int passesBeforeReading = 0;
    for (const WindowEvent& event : rig.window.EventsOf(Kind::ControlText)) {
        if (event.controlId == IDC_MAIN_LABEL && event.text == kReadingVersion) break;
        if (event.controlId == IDC_STATUS_LINE &&
            event.text == kIdleStatus + std::string("ttyUSB0")) {
            ++passesBeforeReading;
        }
    }
    rig::Require(passesBeforeReading == 3,
                 "passes before the open succeeded: " + std::to_string(passesBeforeReading));
    // A failed open must not send anything: the card has seen the one query of the third pass.
    rig::Require(rig.card.GetTranscript().versionQueries == 1, "asked more than once");
    rig::EndChild(true, "opened at the third pass");
}

TEST_F(DetectionTest, PortThatCannotBeOpenedIsTriedAgainEveryPass) {
    EXPECT_EXIT(RunPortThatOpensLate(dir.Path()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

// The card goes away while its version is being read: the label says again that the card is
// being looked for, and the card found again is read and switched.
[[noreturn]] void RunCardLostDuringTheVersionQuery(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardConfig{});
    // The flag lets the hook act once; without it the card would be unplugged again when it is
    // read after replugging. The hook holds it by reference, which works because EndChild ends the
    // process before this function's locals go away.
    bool unplugged = false;
    rig.SetHook([&](const WindowEvent& event) {
        if (event.kind != Kind::ControlText || event.text != kReadingVersion || unplugged) return;
        unplugged = true;  // only the detection thread sets this label
        rig.card.Unplug();
    });
    StartDetection();
    rig::Require(rig::WaitForIdlePasses(rig.window, 1), "no pass after the card was lost");
    // The whole history is compared, so a repeated detecting text from a later idle pass would
    // fail here.
    rig::Require(LabelTexts(rig.window, IDC_MAIN_LABEL) ==
                     std::vector<std::string>{kDetecting, kReadingVersion, kDetecting},
                 "the label does not say the card is being looked for again");
    rig::Require(rig.window.EventsOf(Kind::BurnPress).empty(), "pressed without a version");

    rig.card.Plug(cardsim::CardMode::Normal);
    rig::Require(CardSaw(rig.card, 1, 1), "the card was not switched once back");
    // Only the order counts here, as the label also shows the text of the image check between the
    // last two.
    rig::Require(HasInOrder(LabelTexts(rig.window, IDC_MAIN_LABEL),
                            {kDetecting, kReadingVersion, kDetecting, kReadingVersion, kSwitching}),
                 "main label texts out of order");
    rig::EndChild(true, "read again after replugging");
}

TEST_F(DetectionTest, CardLostDuringTheVersionQueryIsLookedForAgain) {
    EXPECT_EXIT(RunCardLostDuringTheVersionQuery(dir.Path()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

// The card goes away while the window accepts the image: the switch command finds the port
// gone, and the next pass that finds the card again switches it.
[[noreturn]] void RunCardUnpluggedBeforeTheSwitch(const std::string& dataDir) {
    rig::UpgradeRig rig(dataDir, CardConfig{});
    bool unplugged = false;
    rig.SetHook([&](const WindowEvent& event) {
        if (event.kind != Kind::BurnPress || unplugged) return;
        unplugged = true;  // only the detection thread presses
        rig.card.Unplug();
    });
    StartDetection();
    // Waits for the status that reports the failed write, whatever control it was set on. Until
    // then the worker may still be between the press and the switch command.
    rig::Require(rig.window.WaitUntil(
                     [](const std::vector<WindowEvent>& events) {
                         for (const WindowEvent& e : events) {
                             if (e.text == "ddload_str error first time") return true;
                         }
                         return false;
                     },
                     kBoundMs),
                 "no status for the failed switch write");
    rig::Require(rig::WaitForIdlePasses(rig.window, 1), "no pass after the failed write");
    // Accepting the image has set the state to 1; it may become 2 only after a switch command has
    // been written.
    rig::Require(g_nUpgradeState.load() == kUpgradeAccepted, "state written without a switch");
    rig::Require(rig.card.GetTranscript().downloadModeCommands == 0, "the card got the command");

    rig.card.Plug(cardsim::CardMode::Normal);
    // Two queries but one switch: the first pass asked for the version and lost the port before
    // its command, and the pass after replugging did both.
    rig::Require(CardSaw(rig.card, 2, 1), "the card was not switched once back");
    rig::Require(rig.WaitForPublishedJobs(2), "the second press published no job");
    rig::EndChild(true, "switched after replugging");
}

TEST_F(DetectionTest, SwitchWriteToAPortThatHasGoneStartsTheNextPass) {
    EXPECT_EXIT(RunCardUnpluggedBeforeTheSwitch(dir.Path()), ExitedWithCode(rig::kChildPassed),
                "child passed");
}

}  // namespace
