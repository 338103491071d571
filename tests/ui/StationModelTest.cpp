// The station's slots: which slot a card takes (new, returning, none free, freed), the card
// numbers, the percentage, speed and time left, the totals, events that do not fit, and what
// the listener hears.

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link/Percentage.h"
#include "ui/StationModel.h"

namespace {

using ui::CardOutcome;
using ui::Moment;
using ui::SlotState;
using ui::StationChange;
using ui::StationModel;

// One event of a script; every event happens at the next second.
enum class Ev { Seen, Start, Version, Step, Progress, Complete, Fail, Removed };

struct Step {
    Ev ev;
    const char* location;
};

bool Apply(StationModel& model, const Step& step, int64_t ms) {
    const Moment at{ms};
    switch (step.ev) {
        case Ev::Seen:
            return model.CardSeen(step.location);
        case Ev::Start:
            return model.CardStarted(step.location, at);
        case Ev::Version:
            return model.VersionKnown(step.location, "V2");
        case Ev::Step:
            return model.StepShown(step.location, "正在下载...");
        case Ev::Progress:
            return model.Progress(step.location, 500, 1000, at);
        case Ev::Complete:
            return model.CardEnded(step.location, CardOutcome::Completed, "done", 0, at);
        case Ev::Fail:
            return model.CardEnded(step.location, CardOutcome::Failed, "broken", 1, at);
        case Ev::Removed:
            return model.CardRemoved(step.location);
    }
    return false;
}

void Play(StationModel& model, const std::vector<Step>& script) {
    int64_t ms = 0;
    for (const Step& step : script) Apply(model, step, ms += 1000);
}

const char* StateName(SlotState state) {
    switch (state) {
        case SlotState::Empty:
            return "empty";
        case SlotState::Waiting:
            return "waiting";
        case SlotState::Working:
            return "working";
        case SlotState::Completed:
            return "completed";
        case SlotState::Failed:
            return "failed";
    }
    return "?";
}

// "A working #1 | - | B waiting", then " / waiting: C D" when locations wait.
std::string Describe(const StationModel& model) {
    std::ostringstream out;
    for (int i = 0; i < model.SlotCount(); ++i) {
        const ui::StationSlot& slot = model.Slot(i);
        if (i > 0) out << " | ";
        if (slot.state == SlotState::Empty) {
            out << "-";
            continue;
        }
        out << slot.location << " " << StateName(slot.state);
        if (slot.card > 0) out << " #" << slot.card;
    }
    if (!model.LocationsWaiting().empty()) {
        out << " / waiting:";
        for (const std::string& location : model.LocationsWaiting()) out << " " << location;
    }
    return out.str();
}

// The events that take a card through a whole upgrade and out of its slot.
std::vector<Step> Through(const char* location, Ev end = Ev::Complete) {
    return {{Ev::Start, location}, {end, location}, {Ev::Removed, location}};
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct SlotCase {
    const char* name;
    int slots;
    std::vector<Step> script;
    const char* slotsAfter;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

class StationSlotsTest : public testing::TestWithParam<SlotCase> {};

TEST_P(StationSlotsTest, PutsEachCardInTheSlotOfItsLocation) {
    const SlotCase& c = GetParam();
    StationModel model(c.slots);
    Play(model, c.script);
    EXPECT_EQ(Describe(model), c.slotsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, StationSlotsTest,
    testing::Values(
        SlotCase{"NewLocationsInOrder",
                 3,
                 {{Ev::Seen, "A"}, {Ev::Seen, "B"}},
                 "A waiting | B waiting | -"},
        SlotCase{"StartedWithoutBeingSeen", 2, {{Ev::Start, "A"}}, "A working #1 | -"},
        // While A is out, a new location takes a slot nobody had, and A gets its own again.
        SlotCase{"ReturningLocationGetsItsSlot", 3,
                 Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}},
                       Through("A"),
                       {{Ev::Seen, "C"}, {Ev::Seen, "A"}}}),
                 "A waiting | B waiting | C waiting"},
        SlotCase{"EveryLocationBackInItsOwnSlot", 3,
                 Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}},
                       Through("A"),
                       Through("B"),
                       Through("C"),
                       {{Ev::Seen, "C"}, {Ev::Seen, "B"}, {Ev::Seen, "A"}}}),
                 "A waiting | B waiting | C waiting"},
        SlotCase{"OwnSlotTakenTakesAFreeOne", 3,
                 Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}},
                       Through("A"),
                       Through("B"),
                       {{Ev::Seen, "D"}, {Ev::Seen, "A"}}}),
                 "D waiting | A waiting | C waiting"},
        SlotCase{"FullMakesTheCardWait",
                 2,
                 {{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}, {Ev::Seen, "D"}},
                 "A waiting | B waiting / waiting: C D"},
        SlotCase{"AWaitingCardTakenOutWaitsNoMore",
                 2,
                 {{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}, {Ev::Removed, "C"}},
                 "A waiting | B waiting"},
        SlotCase{"RemovalFreesTheSlotForTheFirstWaiting", 2,
                 Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}, {Ev::Seen, "D"}},
                       Through("A")}),
                 "C waiting | B waiting / waiting: D"},
        // A and B had slots 0 and 1; C and D hold them now. Freed slot 1 goes to B, whose
        // slot it was, before A, which has waited longer.
        SlotCase{"AFreedSlotGoesToItsOwnLocationFirst", 2,
                 Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}},
                       Through("A"),
                       Through("B"),
                       {{Ev::Seen, "C"}, {Ev::Seen, "D"}, {Ev::Seen, "A"}, {Ev::Seen, "B"}},
                       Through("D")}),
                 "C waiting | B waiting / waiting: A"},
        SlotCase{"AFinishedSlotStaysUntilRemoval",
                 2,
                 {{Ev::Start, "A"},
                  {Ev::Start, "B"},
                  {Ev::Complete, "A"},
                  {Ev::Fail, "B"},
                  {Ev::Seen, "A"},
                  {Ev::Seen, "C"}},
                 "A completed #1 | B failed #2 / waiting: C"},
        SlotCase{"RemovalEmptiesAFinishedSlot",
                 2,
                 {{Ev::Start, "A"}, {Ev::Complete, "A"}, {Ev::Removed, "A"}},
                 "- | -"},
        SlotCase{"ANewCardStartsWhereTheLastWasRemoved", 2,
                 Join({{{Ev::Seen, "B"}}, Through("A"), {{Ev::Seen, "A"}, {Ev::Start, "A"}}}),
                 "B waiting | A working #2"},
        SlotCase{"AWaitingSlotTakenOutIsEmpty", 2, {{Ev::Seen, "A"}, {Ev::Removed, "A"}}, "- | -"},
        // The ports go and come back during the reboot: the card keeps its slot.
        SlotCase{"TheRebootKeepsTheSlot",
                 1,
                 {{Ev::Start, "A"},
                  {Ev::Removed, "A"},
                  {Ev::Seen, "B"},
                  {Ev::Seen, "A"},
                  {Ev::Complete, "A"}},
                 "A completed #1 / waiting: B"},
        SlotCase{"EndedAfterItsPortsWentKeepsTheResult",
                 1,
                 {{Ev::Start, "A"}, {Ev::Removed, "A"}, {Ev::Fail, "A"}},
                 "A failed #1"},
        SlotCase{"EndedAfterItsPortsWentGivesTheSlotToTheWaiting",
                 1,
                 {{Ev::Start, "A"}, {Ev::Seen, "B"}, {Ev::Removed, "A"}, {Ev::Fail, "A"}},
                 "B waiting"},
        SlotCase{"EndedAfterItsPortsWentThenTheNextCardThere",
                 1,
                 {{Ev::Start, "A"}, {Ev::Removed, "A"}, {Ev::Fail, "A"}, {Ev::Seen, "A"}},
                 "A waiting"},
        SlotCase{"EndedAfterItsPortsWentThenACardElsewhere",
                 1,
                 {{Ev::Start, "A"}, {Ev::Removed, "A"}, {Ev::Fail, "A"}, {Ev::Seen, "B"}},
                 "B waiting"},
        SlotCase{"AStartWithNoSlotWaits",
                 1,
                 {{Ev::Seen, "A"}, {Ev::Start, "B"}},
                 "A waiting / waiting: B"}),
    [](const testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

TEST(StationModelTest, HasOneToEightSlots) {
    EXPECT_EQ(StationModel().SlotCount(), 8);
    EXPECT_EQ(StationModel(1).SlotCount(), 1);
    EXPECT_EQ(StationModel(0).SlotCount(), 1);
    EXPECT_EQ(StationModel(9).SlotCount(), 8);
}

TEST(StationModelTest, NumbersCardsInTheOrderTheyStart) {
    StationModel model(3);
    Play(model, Join({{{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Start, "B"}},
                      Through("A"),
                      {{Ev::Seen, "A"}, {Ev::Start, "A"}}}));
    EXPECT_EQ(Describe(model), "A working #3 | B working #1 | -");
    EXPECT_EQ(model.SlotOf("A"), 0);
    EXPECT_EQ(model.SlotOf("C"), -1);
}

TEST(StationModelTest, KeepsWhatTheCardsRunReported) {
    StationModel model(2);
    model.CardStarted("1-1.3", Moment{0});
    model.VersionKnown("1-1.3", "V2");
    model.StepShown("1-1.3", "正在查找下载端口（请确保已插入数据卡）...");
    const ui::StationSlot& slot = model.Slot(0);
    EXPECT_EQ(slot.version, "V2");
    EXPECT_EQ(ui::SlotText(slot), "正在查找下载端口（请确保已插入数据卡）...");
    // A child that crashed: the parent ends it as failed with what it knows.
    model.CardEnded("1-1.3", CardOutcome::Failed, "child ended by signal 11", -11, Moment{5000});
    EXPECT_EQ(slot.state, SlotState::Failed);
    EXPECT_EQ(slot.message, "child ended by signal 11");
    EXPECT_EQ(slot.exitCode, -11);
    EXPECT_EQ(slot.version, "V2");
    EXPECT_EQ(ui::SlotText(slot), "升级失败");
}

struct PercentCase {
    int64_t sent;
    int64_t total;
    int percent;
};

void PrintTo(const PercentCase& c, std::ostream* os) {
    *os << c.sent << " of " << c.total;
}

class StationPercentTest : public testing::TestWithParam<PercentCase> {};

// The window's rule (the transfer's progress messages), kept within the bar's range.
TEST_P(StationPercentTest, FollowsTheOneCardRule) {
    const PercentCase& c = GetParam();
    StationModel model(1);
    model.CardStarted("A", Moment{0});
    model.Progress("A", c.sent, c.total, Moment{0});
    EXPECT_EQ(model.Slot(0).percent, c.percent);
    if (c.total > 0 && c.sent <= c.total) {
        EXPECT_EQ(c.percent, PercentageSent(c.sent, c.total));
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, StationPercentTest,
                         testing::Values(PercentCase{0, 1000, 0}, PercentCase{1000, 1000, 100},
                                         PercentCase{999, 1000, 99}, PercentCase{1, 1000, 0},
                                         // 29 / 100 * 100 lies just below 29 in doubles.
                                         PercentCase{29, 100, 28}, PercentCase{0, 0, 0},
                                         PercentCase{5, 0, 100}, PercentCase{2000, 1000, 100},
                                         PercentCase{int64_t(INT_MAX) * 4, 1, 100}),
                         [](const testing::TestParamInfo<PercentCase>& info) {
                             return std::to_string(info.param.sent) + "Of" +
                                    std::to_string(info.param.total);
                         });

TEST(PercentageSentTest, IsTheTransfersRule) {
    EXPECT_EQ(PercentageSent(0, 0), 0);
    EXPECT_EQ(PercentageSent(1, 0), INT_MAX);
    EXPECT_EQ(PercentageSent(-1, 0), INT_MIN);
    EXPECT_EQ(PercentageSent(3, 2), 150);
}

// 100000 B/s for two seconds, a stall of four, then the same speed again.
TEST(StationModelTest, SpeedAndTimeLeftFollowAStallAndTheResumption) {
    StationModel model(2);
    model.CardStarted("B", Moment{0});
    model.CardStarted("A", Moment{0});
    const ui::StationSlot& slot = model.Slot(1);
    const int64_t total = 1000000;
    model.Progress("A", 0, total, Moment{0});
    model.Progress("A", 50000, total, Moment{500});
    EXPECT_EQ(slot.bytesPerSecond, std::nullopt);
    EXPECT_EQ(slot.secondsLeft, std::nullopt);
    for (int64_t ms = 1000; ms <= 2000; ms += 500) model.Progress("A", ms * 100, total, Moment{ms});
    EXPECT_EQ(slot.bytesPerSecond, 100000);
    EXPECT_EQ(slot.secondsLeft, 8);

    model.TimePassed(Moment{3000});  // 200000 bytes in three seconds
    EXPECT_EQ(slot.bytesPerSecond, 66666);
    EXPECT_EQ(slot.secondsLeft, 12);
    model.TimePassed(Moment{6000});  // nothing in the last three
    EXPECT_EQ(slot.bytesPerSecond, 0);
    EXPECT_EQ(slot.secondsLeft, std::nullopt);

    model.Progress("A", 250000, total, Moment{6500});  // 50000 bytes since 3000
    EXPECT_EQ(slot.bytesPerSecond, 14285);
    EXPECT_EQ(slot.secondsLeft, 53);
    for (int64_t ms = 7000; ms <= 9500; ms += 500)
        model.Progress("A", 250000 + (ms - 6500) * 100, total, Moment{ms});
    EXPECT_EQ(slot.bytesPerSecond, 100000);
    EXPECT_EQ(slot.secondsLeft, 5);                         // 4.5 rounded up
    EXPECT_EQ(model.Slot(0).bytesPerSecond, std::nullopt);  // B had no progress

    model.CardEnded("A", CardOutcome::Completed, "", 0, Moment{10000});
    EXPECT_EQ(slot.bytesPerSecond, std::nullopt);
    EXPECT_EQ(slot.secondsLeft, std::nullopt);
}

TEST(StationModelTest, CountsCardsInTotalAndPerLocation) {
    StationModel model(3);
    EXPECT_EQ(model.Elapsed(), Moment{0});
    // The script's events fall on whole seconds: the first start at 1000, the last end (the
    // ninth event) at 9000.
    Play(model, Join({Through("A"),
                      {{Ev::Start, "B"}, {Ev::Start, "C"}},
                      Through("A"),
                      {{Ev::Fail, "B"}, {Ev::Start, "D"}}}));
    EXPECT_EQ(model.Totals(), (ui::StationTotals{5, 2, 1, 2}));
    EXPECT_EQ(model.Elapsed(), Moment{8000});
    const std::map<std::string, ui::LocationCounts> counts = {{"A", {2, 0}}, {"B", {0, 1}}};
    EXPECT_EQ(model.CountsByLocation(), counts);
}

// Each case: a script that sets the scene, then an event that does not fit. The event is
// refused and changes nothing, and the listener hears nothing.
struct IgnoredCase {
    const char* name;
    std::vector<Step> scene;
    Step event;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

class StationIgnoredTest : public testing::TestWithParam<IgnoredCase> {};

TEST_P(StationIgnoredTest, RefusesAnEventThatDoesNotFit) {
    const IgnoredCase& c = GetParam();
    StationModel model(1);
    Play(model, c.scene);
    const std::string before = Describe(model);
    const ui::StationTotals totals = model.Totals();
    const ui::StationSlot slot = model.Slot(0);
    int heard = 0;
    model.SetListener([&](const StationChange&) { ++heard; });
    EXPECT_FALSE(Apply(model, c.event, 100000));
    EXPECT_EQ(Describe(model), before);
    EXPECT_EQ(model.Totals(), totals);
    EXPECT_EQ(model.Slot(0).percent, slot.percent);
    EXPECT_EQ(model.Slot(0).version, slot.version);
    EXPECT_EQ(model.Slot(0).step, slot.step);
    EXPECT_EQ(model.Slot(0).message, slot.message);
    EXPECT_EQ(heard, 0);
}

const std::vector<Step> kEnded = {{Ev::Start, "A"}, {Ev::Complete, "A"}};

INSTANTIATE_TEST_SUITE_P(
    Events, StationIgnoredTest,
    testing::Values(
        IgnoredCase{"ProgressWithoutASlot", {}, {Ev::Progress, "A"}},
        IgnoredCase{"ProgressBeforeTheStart", {{Ev::Seen, "A"}}, {Ev::Progress, "A"}},
        IgnoredCase{"ProgressAfterTheEnd", kEnded, {Ev::Progress, "A"}},
        IgnoredCase{"VersionAfterTheEnd", kEnded, {Ev::Version, "A"}},
        IgnoredCase{"StepAfterTheEnd", kEnded, {Ev::Step, "A"}},
        IgnoredCase{"StepOfAWaitingCard", {{Ev::Seen, "A"}, {Ev::Seen, "B"}}, {Ev::Step, "B"}},
        IgnoredCase{"EndWithoutAStart", {{Ev::Seen, "A"}}, {Ev::Fail, "A"}},
        IgnoredCase{"EndWithoutASlot", {}, {Ev::Complete, "A"}},
        IgnoredCase{"ASecondEnd", kEnded, {Ev::Fail, "A"}},
        IgnoredCase{"ASecondStart", {{Ev::Start, "A"}}, {Ev::Start, "A"}},
        IgnoredCase{"AStartAfterTheEnd", kEnded, {Ev::Start, "A"}},
        IgnoredCase{"SeenTwice", {{Ev::Seen, "A"}}, {Ev::Seen, "A"}},
        IgnoredCase{"SeenTwiceWhileWaiting", {{Ev::Seen, "A"}, {Ev::Seen, "B"}}, {Ev::Seen, "B"}},
        IgnoredCase{"NoLocation", {}, {Ev::Seen, ""}},
        IgnoredCase{"RemovedWithoutASlot", {{Ev::Seen, "A"}}, {Ev::Removed, "B"}},
        IgnoredCase{"RemovedTwiceDuringTheRun",
                    {{Ev::Start, "A"}, {Ev::Removed, "A"}},
                    {Ev::Removed, "A"}}),
    [](const testing::TestParamInfo<IgnoredCase>& info) { return info.param.name; });

struct Recorded {
    std::vector<StationChange> changes;
    std::vector<StationChange> Take() { return std::exchange(changes, {}); }
};

constexpr StationChange Slot(int index) {
    return {StationChange::What::Slot, index};
}
constexpr StationChange kTotals{StationChange::What::Totals};
constexpr StationChange kWaiting{StationChange::What::Waiting};
constexpr StationChange kHeader{StationChange::What::Header};
using Changes = std::vector<StationChange>;

TEST(StationModelTest, TellsTheListenerExactlyWhatChanged) {
    StationModel model(3);
    Recorded heard;
    model.SetListener([&](const StationChange& c) { heard.changes.push_back(c); });
    Play(model, {{Ev::Seen, "A"}, {Ev::Seen, "B"}, {Ev::Seen, "C"}});
    EXPECT_EQ(heard.Take(), (Changes{Slot(0), Slot(1), Slot(2)}));
    model.CardStarted("B", Moment{0});
    EXPECT_EQ(heard.Take(), (Changes{Slot(1), kTotals}));
    model.CardStarted("C", Moment{0});
    heard.Take();
    model.Progress("B", 1, 10, Moment{0});
    model.VersionKnown("C", "V1");
    model.StepShown("B", "text");
    EXPECT_EQ(heard.Take(), (Changes{Slot(1), Slot(2), Slot(1)}));
    model.CardSeen("D");
    EXPECT_EQ(heard.Take(), (Changes{kWaiting}));
    model.CardEnded("C", CardOutcome::Completed, "", 0, Moment{1});
    EXPECT_EQ(heard.Take(), (Changes{Slot(2), kTotals}));
    model.CardRemoved("C");
    EXPECT_EQ(heard.Take(), (Changes{Slot(2), kWaiting, Slot(2)}));
    EXPECT_EQ(model.Slot(2).location, "D");

    // Only the slot whose numbers move as time passes.
    model.CardStarted("A", Moment{0});
    model.Progress("A", 0, 10, Moment{1500});
    model.Progress("B", 2, 10, Moment{1000});
    heard.Take();
    model.TimePassed(Moment{1000});
    EXPECT_EQ(heard.Take(), Changes{});
    model.TimePassed(Moment{2000});  // A's half second tells nothing yet
    EXPECT_EQ(heard.Take(), (Changes{Slot(1)}));

    model.SetDataFolder("/data");
    model.SetImageVersions({"V1", "V2"});
    model.SetLogPath("");
    model.SetLogPath("/tmp/station.log");
    model.SetDataFolder("/data");
    EXPECT_EQ(heard.Take(), (Changes{kHeader, kHeader, kHeader}));
    EXPECT_EQ(model.DataFolder(), "/data");
    EXPECT_EQ(model.ImageVersions(), (std::vector<std::string>{"V1", "V2"}));
    EXPECT_EQ(model.LogPath(), "/tmp/station.log");
}

struct StateCase {
    SlotState state;
    const char* text;
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << StateName(c.state);
}

class StationSlotTextTest : public testing::TestWithParam<StateCase> {};

TEST_P(StationSlotTextTest, SaysTheStateInChinese) {
    ui::StationSlot slot;
    slot.state = GetParam().state;
    slot.step = "正在下载...";
    EXPECT_EQ(ui::SlotText(slot), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(States, StationSlotTextTest,
                         testing::Values(StateCase{SlotState::Empty, "等待数据卡..."},
                                         StateCase{SlotState::Waiting, "等待开始..."},
                                         StateCase{SlotState::Working, "正在下载..."},
                                         StateCase{SlotState::Completed, "升级完成"},
                                         StateCase{SlotState::Failed, "升级失败"}),
                         [](const testing::TestParamInfo<StateCase>& info) {
                             return std::string(StateName(info.param.state));
                         });

TEST(StationSlotTest, LocationTextKeepsWhatTellsThePortsApart) {
    const struct {
        const char* location;
        const char* shown;
    } cases[] = {
        {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(4)", "USB(2)#USB(4)"},
        {"PCIROOT(0)#PCI(1D00)#USBROOT(1)#USB(1)", "USB(1)"},
        {"1-1.3", "1-1.3"},
        {"Port_#0003.Hub_#0004", "Port_#0003.Hub_#0004"},
        {"PCIROOT(0)#PCI(1400)#USBROOT(0)", "PCIROOT(0)#PCI(1400)#USBROOT(0)"},
        {"PCIROOT(0)#PCI(1400)#USBROOT(0)#", "PCIROOT(0)#PCI(1400)#USBROOT(0)#"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::LocationText(c.location), c.shown) << c.location;
}

TEST(StationSlotTest, ColoursTellTheStatesApart) {
    using ui::StateColour;
    const ui::Colour grey = StateColour(SlotState::Empty);
    EXPECT_EQ(StateColour(SlotState::Waiting), grey);
    EXPECT_EQ(grey.red, grey.green);
    EXPECT_EQ(grey.green, grey.blue);
    const ui::Colour working = StateColour(SlotState::Working);
    const ui::Colour completed = StateColour(SlotState::Completed);
    const ui::Colour failed = StateColour(SlotState::Failed);
    EXPECT_GT(working.blue, working.red);
    EXPECT_GT(completed.green, completed.red);
    EXPECT_GT(failed.red, failed.green);
    EXPECT_NE(working, completed);
    EXPECT_NE(completed, failed);
}

}  // namespace
