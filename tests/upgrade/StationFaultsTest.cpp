// The station on a rack of simulated cards when something goes wrong at one location: a card
// pulled out while it is written, cards plugged in while others are written, a location that
// comes back with another card, ports that are no card to start, a child that dies, a log on
// a full disk, command lines it refuses. Whatever happens at one location, the others are
// served, every card written holds its own version's image, and what happened is said.

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "CliScenario.h"
#include "LogFiles.h"
#include "RackRun.h"
#include "ToolRun.h"
#include "cardsim/CardRack.h"
#include "cardsim/SysfsMirror.h"
#include "common/CardInterface.h"
#include "platform/Platform.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using Change = std::function<void(cardsim::CardConfig&)>;

// The card's pause before each data datagram's answer (scaled): an image takes about two
// seconds, long enough to pull a card or plug one in meanwhile.
constexpr uint32_t kSlowFlashMs = 1000;

void SlowFlash(cardsim::CardConfig& config) {
    config.flashWriteDelayMs = kSlowFlashMs;
}

void Unplugged(cardsim::CardConfig& config) {
    config.initialMode = cardsim::CardMode::Unplugged;
}

std::string LocationOf(int seat) {
    return cardsim::CardRack::Seat(seat).usbLocation;
}

std::vector<json> JsonLines(const std::string& text) {
    std::vector<json> objects;
    for (const std::string& line : Lines(text)) {
        objects.push_back(json::parse(line, nullptr, false));
        EXPECT_TRUE(objects.back().is_object()) << line;
    }
    return objects;
}

// What a station's run said and left in its log.
struct StationRun {
    ToolResult result;
    std::vector<json> ends;  // the card-end lines, in their order
    json summary;
    std::vector<json> records;

    std::vector<json> EndsAt(const std::string& location) const {
        return At(ends, "location", location);
    }
    std::vector<json> RecordsAt(const std::string& location) const {
        return At(records, "usb_location", location);
    }
    std::set<int> CardNumbers() const {
        std::set<int> numbers;
        for (const json& end : ends) numbers.insert(end["card"].get<int>());
        return numbers;
    }

  private:
    static std::vector<json> At(const std::vector<json>& all, const char* key,
                                const std::string& location) {
        std::vector<json> here;
        for (const json& one : all) {
            if (one.value(key, "") == location) here.push_back(one);
        }
        return here;
    }
};

StationRun Read(ToolResult result, const std::string& log) {
    StationRun run;
    for (const json& event : JsonLines(result.out)) {
        if (event.value("event", "") == "card-end") run.ends.push_back(event);
        if (event.value("event", "") == "summary") run.summary = event;
    }
    run.records = JsonLines(ReadAll(log));
    run.result = std::move(result);
    return run;
}

// Waits until the log holds `count` records of `location`: that card's child has ended.
bool WaitForRecords(const std::string& log, const std::string& location, size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolBoundMs);
    while (std::chrono::steady_clock::now() < deadline) {
        size_t found = 0;
        for (const std::string& line : Lines(ReadAll(log))) {
            const json record = json::parse(line, nullptr, false);
            if (record.is_object() && record.value("usb_location", "") == location) ++found;
        }
        if (found >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool WaitForVersionQuery(const cardsim::SimulatedCard& card) {
    return card.WaitUntil([](const cardsim::Transcript& t) { return t.versionQueries > 0; },
                          kToolBoundMs);
}

// A file's text, empty when it cannot be read (a process that has gone).
std::string ProcFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The station's child that serves `location` on the ports of `sysfsRoot`; -1 when there is none.
pid_t ChildServing(const std::string& location, const std::string& sysfsRoot) {
    const std::string arguments = std::string("--usb-port") + '\0' + location + '\0';
    const std::string variable = "DLV_SYSFS_ROOT=" + sysfsRoot + '\0';
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string dir = "/proc/" + name;
        if (ProcFile(dir + "/cmdline").find(arguments) == std::string::npos) continue;
        if (ProcFile(dir + "/environ").find(variable) == std::string::npos) continue;
        found = pid_t(std::stoi(name));
        break;
    }
    closedir(proc);
    return found;
}

class StationFaultsTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        platform::SetTimeScale(std::stod(kTestTimeScale));  // the card's delays, as the tool's
    }
    void TearDown() override {
        variables.reset();
        mirror.reset();
        ResetProcessState();
    }

    // A card at seat `seat`'s location and ports, as `change` makes it; its index in the rack.
    int Add(int seat, const Change& change = {}) {
        cardsim::CardConfig config = cardsim::CardRack::Seat(seat);
        if (change) change(config);
        return rack.Add(config);
    }
    // Starts the rack with the cards added so far, and the mirror that shows them.
    void Start() {
        ASSERT_TRUE(rack.Start()) << rack.LastError();
        mirror.emplace(rack);
        ASSERT_TRUE(mirror->Ok()) << mirror->Error();
        variables.emplace(*mirror);
    }
    std::vector<std::string> StationArgs(uint32_t count) const {
        return scenario.Args(
            {"--station", "--count", std::to_string(count), "--json", "--log", log});
    }
    // The station on a thread of the test's, for a test that plugs cards meanwhile.
    std::future<ToolResult> Launch(uint32_t count) const {
        return std::async(std::launch::async,
                          [args = StationArgs(count)] { return RunTool(args); });
    }
    StationRun Finish(std::future<ToolResult>& station) const { return Read(station.get(), log); }

    cardsim::CardRack rack{cardsim::Link::Pty};
    std::optional<cardsim::SysfsMirror> mirror;
    std::optional<MirrorVariables> variables;
    CliScenario scenario;
    TempDir logDir;
    const std::string log = logDir.File("cards.jsonl");
};

// Seat 1's card is pulled out in the middle of its image: its record says it failed, the
// neighbours being written complete, a card plugged in elsewhere meanwhile starts by itself,
// and the next card plugged in at seat 1 (the other version) is served with its own image.
TEST_F(StationFaultsTest, APulledCardFailsAndTheNextCardAtItsPlaceIsServed) {
    const int first = Add(0, SlowFlash);
    const int pulled = Add(1, SlowFlash);
    const int third = Add(2, SlowFlash);
    const int later = Add(3, Unplugged);
    const int next = Add(1, [](cardsim::CardConfig& c) {
        c.initialMode = cardsim::CardMode::Unplugged;
        c.version = card::kVersionHynix;
    });
    ASSERT_NO_FATAL_FAILURE(Start());
    std::future<ToolResult> station = Launch(5);

    ASSERT_TRUE(rack.Card(pulled).WaitUntil(
        [](const cardsim::Transcript& t) { return t.dataFrames >= 3; }, kToolBoundMs));
    rack.Card(pulled).Unplug();
    ASSERT_TRUE(WaitForRecords(log, LocationOf(1), 1)) << ReadAll(log);
    // Plugged in while seats 0 and 2 are being written (their images take seconds).
    rack.Card(later).Plug();
    ASSERT_TRUE(WaitForVersionQuery(rack.Card(later)));
    // The station has looked since seat 1 was empty: the card plugged in there now is new.
    rack.Card(next).Plug();

    const StationRun run = Finish(station);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
    EXPECT_EQ(run.CardNumbers(), (std::set<int>{1, 2, 3, 4, 5})) << run.result.out;
    const std::vector<json> atOne = run.EndsAt(LocationOf(1));
    ASSERT_EQ(atOne.size(), 2u) << run.result.out;
    EXPECT_EQ(atOne[0]["completed"], false);
    EXPECT_EQ(atOne[1]["completed"], true);
    EXPECT_EQ(atOne[1]["version"], card::kVersionHynix);
    EXPECT_THAT(run.result.err,
                ContainsRegex(LocationOf(1) + " #" + std::to_string(atOne[0]["card"].get<int>()) +
                              ": failed in [0-9:]+, exit code 1\n"));

    const std::vector<json> records = run.RecordsAt(LocationOf(1));
    ASSERT_EQ(records.size(), 2u) << ReadAll(log);
    EXPECT_EQ(records[0]["outcome"], "link-error") << records[0];
    EXPECT_NE(records[0]["message"], "") << records[0];
    EXPECT_EQ(records[0]["hardware"], card::kVersionSamsung);
    EXPECT_EQ(records[1]["outcome"], "completed");
    EXPECT_EQ(records[1]["hardware"], card::kVersionHynix);
    for (const int seat : {0, 2, 3}) {
        ASSERT_EQ(run.RecordsAt(LocationOf(seat)).size(), 1u) << ReadAll(log);
        EXPECT_EQ(run.RecordsAt(LocationOf(seat))[0]["outcome"], "completed");
    }

    for (const int card : {first, third, later}) {
        EXPECT_TRUE(FlashHoldsImage(rack.Card(card), card::kVersionSamsung)) << card;
    }
    EXPECT_TRUE(FlashHoldsImage(rack.Card(next), card::kVersionHynix));
    EXPECT_FALSE(rack.Card(pulled).GetTranscript().complete);
    EXPECT_EQ(rack.Card(next).GetTranscript().versionQueries, 1);
}

// A card taken out after its upgrade and another one, of the other version, plugged in at the
// same place: a new card number, and the new card's own image.
TEST_F(StationFaultsTest, ALocationThatComesBackWithAnotherCardServesItAsANewCard) {
    const int before = Add(0);
    const int elsewhere = Add(1, Unplugged);
    const int after = Add(0, [](cardsim::CardConfig& c) {
        c.initialMode = cardsim::CardMode::Unplugged;
        c.version = card::kVersionHynix;
    });
    ASSERT_NO_FATAL_FAILURE(Start());
    std::future<ToolResult> station = Launch(3);

    ASSERT_TRUE(WaitForRecords(log, LocationOf(0), 1)) << ReadAll(log);
    rack.Card(before).Unplug();
    rack.Card(elsewhere).Plug();
    ASSERT_TRUE(WaitForVersionQuery(rack.Card(elsewhere)));
    rack.Card(after).Plug();

    const StationRun run = Finish(station);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    const std::vector<json> here = run.EndsAt(LocationOf(0));
    ASSERT_EQ(here.size(), 2u) << run.result.out;
    EXPECT_EQ(here[0]["card"], 1);
    EXPECT_EQ(here[0]["version"], card::kVersionSamsung);
    EXPECT_EQ(here[1]["card"], 3);
    EXPECT_EQ(here[1]["version"], card::kVersionHynix);
    EXPECT_EQ(run.summary["locations"][LocationOf(0)]["completed"], 2);
    const std::vector<json> records = run.RecordsAt(LocationOf(0));
    ASSERT_EQ(records.size(), 2u) << ReadAll(log);
    EXPECT_EQ(records[1]["card"], 3);
    EXPECT_EQ(records[1]["hardware"], card::kVersionHynix);

    EXPECT_TRUE(FlashHoldsImage(rack.Card(before), card::kVersionSamsung));
    EXPECT_TRUE(FlashHoldsImage(rack.Card(after), card::kVersionHynix));
    EXPECT_EQ(rack.Card(before).GetTranscript().versionQueries, 1);  // upgraded once
}

// Download ports where the station switched no card: a card left in download mode (listed
// first), and two such cards at one location. None of them is a card to start, a line says so
// for each location; the card beside them is upgraded.
TEST_F(StationFaultsTest, DownloadPortsWhereNoCardWasSwitchedAreLeftAlone) {
    const auto inDownloadMode = [](const std::string& port) {
        return [port](cardsim::CardConfig& c) {
            c.initialMode = cardsim::CardMode::Download;
            c.downloadPortName = port;
        };
    };
    const std::vector<int> strays = {Add(0, inDownloadMode("ttyACM0")),
                                     Add(1, inDownloadMode("ttyACM1")),
                                     Add(1, inDownloadMode("ttyACM9"))};
    const int normal = Add(2);
    const int later = Add(3, Unplugged);
    ASSERT_NO_FATAL_FAILURE(Start());
    std::future<ToolResult> station = Launch(2);
    // The station goes on looking while the strays stay where they are.
    ASSERT_TRUE(WaitForRecords(log, LocationOf(2), 1)) << ReadAll(log);
    rack.Card(later).Plug();

    const StationRun run = Finish(station);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    ASSERT_EQ(run.ends.size(), 2u) << run.result.out;
    EXPECT_EQ(run.ends[0]["location"], LocationOf(2));
    EXPECT_EQ(run.ends[1]["location"], LocationOf(3));
    for (const int card : {normal, later}) {
        EXPECT_TRUE(FlashHoldsImage(rack.Card(card), card::kVersionSamsung)) << card;
    }
    // Said once for each of those locations, and for none other.
    for (const int seat : {0, 1}) {
        const std::string line = LocationOf(seat) +
                                 ": the card's download port alone, where the station switched "
                                 "no card: not started";
        EXPECT_EQ(run.result.err.find(line), run.result.err.rfind(line)) << run.result.err;
        EXPECT_THAT(run.result.err, HasSubstr(line)) << seat;
    }
    for (const int seat : {2, 3}) {
        EXPECT_THAT(run.result.err,
                    Not(HasSubstr(LocationOf(seat) + ": the card's download port")));
    }
    for (const int stray : strays) {
        const cardsim::Transcript untouched = rack.Card(stray).GetTranscript();
        EXPECT_EQ(untouched.handshakeReplies + untouched.handshakeBytesIgnored, 0) << stray;
        EXPECT_TRUE(untouched.frames.empty()) << stray;
        EXPECT_TRUE(rack.Card(stray).FlashWrites().empty()) << stray;
    }
}

// The child of seat 1 is killed while it writes: a failed record that says so, and the
// station goes on with the others.
TEST_F(StationFaultsTest, AChildThatDiesIsAFailedRecordAndTheOthersComplete) {
    for (int seat = 0; seat < 3; ++seat) Add(seat, SlowFlash);
    ASSERT_NO_FATAL_FAILURE(Start());
    std::future<ToolResult> station = Launch(3);

    ASSERT_TRUE(rack.Card(1).WaitUntil(
        [](const cardsim::Transcript& t) { return t.dataFrames >= 2; }, kToolBoundMs));
    const pid_t child = ChildServing(LocationOf(1), mirror->SysfsRoot());
    ASSERT_GT(child, 0);
    ASSERT_EQ(kill(child, SIGKILL), 0) << std::strerror(errno);

    const StationRun run = Finish(station);
    EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
    EXPECT_THAT(run.result.err,
                ContainsRegex(LocationOf(1) + " #[1-3]: failed in [0-9:]+, exit code 137\n"));
    const std::vector<json> records = run.RecordsAt(LocationOf(1));
    ASSERT_EQ(records.size(), 1u) << ReadAll(log);
    EXPECT_EQ(records[0]["outcome"], "failed");
    EXPECT_EQ(records[0]["exit_code"], 137);
    EXPECT_EQ(records[0]["message"], "the card's run ended without saying how (exit code 137)");
    EXPECT_EQ(records[0]["hardware"], card::kVersionSamsung);  // what it had said before
    for (const int seat : {0, 2}) {
        EXPECT_TRUE(FlashHoldsImage(rack.Card(seat), card::kVersionSamsung)) << seat;
        ASSERT_EQ(run.RecordsAt(LocationOf(seat)).size(), 1u) << ReadAll(log);
        EXPECT_EQ(run.RecordsAt(LocationOf(seat))[0]["outcome"], "completed");
    }
    EXPECT_EQ(run.summary["completed"], 2);
    EXPECT_EQ(run.summary["failed"], 1);
}

// A disk of its own, as small as a disk that is full: a tmpfs of 64 KiB (root only).
class SmallDisk {
  public:
    explicit SmallDisk(std::string folder) : m_folder(std::move(folder)) {
        std::error_code ignored;
        std::filesystem::create_directories(m_folder, ignored);
        m_mounted = mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted) m_error = std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    // Writes a file until the disk has no room left; whether it came to that.
    bool Fill() const {
        std::FILE* file = platform::OpenFile(m_folder + "/filler", "wb");
        if (file == nullptr) return false;
        const std::string block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 1000 && !full; ++i) {
            full = std::fwrite(block.data(), 1, block.size(), file) != block.size() ||
                   std::fflush(file) != 0;
        }
        std::fclose(file);
        return full;
    }

  private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_error;
};

// The log's disk is full: each card's record cannot be written, the station says so for each
// card's location in the user's language, and the cards are upgraded all the same. The system's
// reason stays as the system gives it.
TEST_F(StationFaultsTest, ALogOnAFullDiskSaysSoForEachCardAndTheCardsAreUpgraded) {
    for (int seat = 0; seat < 2; ++seat) Add(seat);
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* locale;
        const char* says;
        const char* completed;
    };
    for (const Case& c :
         {Case{"C", "cannot write to the log {}: No space left on device\n", ": completed in "},
          Case{"zh_CN.UTF-8", "无法写入日志 {}: No space left on device\n", ": 完成, 用时"}}) {
        SCOPED_TRACE(c.locale);
        TempDir place;
        SmallDisk disk(place.File("disk"));
        if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Error();
        const std::string path = place.File("disk/cards.jsonl");
        ASSERT_TRUE(disk.Fill());
        // Each round's cards fresh from the box, in their normal mode.
        for (int seat = 0; seat < 2; ++seat) {
            rack.Card(seat).Unplug();
            rack.Card(seat).Plug();
        }
        std::vector<std::string> args =
            scenario.Args({"--station", "--count", "2", "--json", "--log", path});
        args.insert(args.begin(), {"/usr/bin/env", std::string("LC_ALL=") + c.locale});
        const ToolResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        std::string says = c.says;
        says.replace(says.find("{}"), 2, path);
        for (int seat = 0; seat < 2; ++seat) {
            const std::string line = " " + LocationOf(seat) + ": " + says;
            EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(line), result.err.rfind(line)) << result.err;
        }
        const StationRun run = Read(result, path);
        ASSERT_EQ(run.ends.size(), 2u) << result.out;
        for (const json& end : run.ends) {
            EXPECT_EQ(end["completed"], true) << end;
            const std::string who =
                end["location"].get<std::string>() + " #" + std::to_string(end["card"].get<int>());
            EXPECT_THAT(result.err, HasSubstr(" " + who + c.completed)) << result.err;
        }
        EXPECT_TRUE(run.records.empty());
        EXPECT_EQ(ReadAll(path), "");
    }
}

// Command lines the station refuses before it touches a card.
TEST_F(StationFaultsTest, SlotsOutsideOneToEightAreRefusedBeforeAnyCardIsTouched) {
    Add(0);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const char* slots : {"0", "9"}) {
        const ToolResult result = RunTool(scenario.Args({"--station", "--slots", slots}));
        EXPECT_EQ(result.exitCode, 2) << slots;
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("--slots wants a number of slots from 1 to 8, not \"" +
                                          std::string(slots) + "\""));
    }
    EXPECT_EQ(rack.Card(0).GetTranscript().versionQueries, 0);
}

// --usb-port at a location where nothing is plugged in: one line says so, the tool waits for
// a card there and leaves the card elsewhere alone until Ctrl-C.
TEST_F(StationFaultsTest, AUsbPortWithNoPortsThereIsSaidAndTheCardElsewhereIsLeftAlone) {
    Add(0);
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> absent;
        const char* ready;  // the line after which a Ctrl-C is the station's; empty: none
        int exitCode;
        const char* ends;
    };
    const Case cases[] = {{{"--usb-port", "9-9"}, {"9-9"}, "", 130, "Ctrl-C: ended."},
                          {{"--station", "--usb-port", "9-9", "--usb-port", LocationOf(5)},
                           {"9-9", LocationOf(5)},
                           "waiting for cards",
                           1,
                           "totals: 0 cards, 0 completed, 0 failed, "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        PtyTool tool;
        ASSERT_TRUE(tool.Start(scenario.Args(c.args)));
        for (const std::string& location : c.absent) {
            ASSERT_TRUE(tool.WaitFor("no port at USB location " + location +
                                     " now: waiting for a card there"))
                << tool.Output();
        }
        // The absent locations are said before the station takes the signals over.
        if (*c.ready != '\0') {
            ASSERT_TRUE(tool.WaitFor(c.ready)) << tool.Output();
        }
        tool.Type("\x03");
        EXPECT_EQ(tool.Wait(), c.exitCode) << tool.Output();
        EXPECT_THAT(tool.Output(), HasSubstr(c.ends));
    }
    EXPECT_EQ(rack.Card(0).GetTranscript().versionQueries, 0);
}

}  // namespace
