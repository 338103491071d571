// kr9300e-upgrade_demo.exe --station --cards N under Wine: a rack of simulated cards, each in
// process in the child of its location, both hardware versions in turn, run from a folder with
// Chinese characters in its name. Each version has an image of its own, so that a card written
// with the other's image, or at the other's addresses, shows in its flash.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "common/CardInterface.h"
#include "imagetool/ImageBuilder.h"
#include "platform/Files.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/UpgradeRig.h"

namespace {

using nlohmann::json;

constexpr int kCards = 8;

// An image's segments: the sample's kernel and phyl1, a version's bytes of its own. (The
// sample's third segment lies far above them: the flash dumps would be tens of megabytes.)
std::vector<rig::SampleSegment> SegmentsOf(bool hynix) {
    std::vector<rig::SampleSegment> segments = rig::SampleSegments();
    std::erase_if(segments, [](const rig::SampleSegment& segment) { return segment.entry == 7; });
    for (rig::SampleSegment& segment : segments) {
        const uint32_t seed = (hynix ? 200 : 100) + uint32_t(segment.entry);
        segment.data = imagetool::SampleBytes(segment.data.size(), seed);
    }
    return segments;
}

std::vector<uint8_t> ImageOf(const std::vector<rig::SampleSegment>& segments) {
    imagetool::ImageRecipe recipe;
    for (const rig::SampleSegment& segment : segments) {
        imagetool::SegmentRecipe entry;
        entry.entry = segment.entry;
        entry.data = segment.data;
        recipe.segments.push_back(entry);
    }
    return imagetool::BuildImage(recipe);
}

std::string Location(int card) {
    return "1-1." + std::to_string(card);
}

// Whether the dump (from the lowest written address) holds each segment where `hynix` loads it.
bool DumpHolds(const std::vector<uint8_t>& dump, const std::vector<rig::SampleSegment>& segments,
               bool hynix, std::string& why) {
    uint32_t base = UINT32_MAX;
    for (const auto& segment : segments) {
        base = std::min(base, hynix ? segment.hynixLoadAddr : segment.sumsangLoadAddr);
    }
    for (const auto& segment : segments) {
        const size_t offset = (hynix ? segment.hynixLoadAddr : segment.sumsangLoadAddr) - base;
        if (dump.size() < offset + segment.data.size() ||
            !std::equal(segment.data.begin(), segment.data.end(), dump.begin() + long(offset))) {
            why = "segment " + std::to_string(segment.entry) + " is not in the dump of " +
                  std::to_string(dump.size()) + " bytes";
            return false;
        }
    }
    return true;
}

class StationDemoRun : public testing::Test {
  protected:
    StationDemoRun() : m_folder(KR9300E_UPGRADE_DEMO) {
        m_folder.Replace("datafile_s", ImageOf(SegmentsOf(false)));
        m_folder.Replace("datafile_h", ImageOf(SegmentsOf(true)));
    }

    std::string DumpOf(int card) const { return m_folder.File("闪存-" + std::to_string(card)); }

    // The station of kCards cards, each dumping its flash; `cardOptions` after those.
    ProgramResult Run(const std::vector<std::string>& cardOptions) const {
        std::vector<std::string> args = {
            m_folder.Exe(), "--station",    "--cards", std::to_string(kCards), "--json",
            "--",           "--time-scale", "0.1",     "--flash-delay-ms",     "0"};
        for (int card = 1; card <= kCards; ++card) {
            args.insert(args.end(), {"--card", std::to_string(card), "--dump-flash", DumpOf(card)});
        }
        args.insert(args.end(), cardOptions.begin(), cardOptions.end());
        return RunProgram(args);
    }

    // The card-end events by location, and the summary.
    static std::map<std::string, json> Ends(const std::string& out, json& summary) {
        std::map<std::string, json> ends;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const json event = json::parse(line, nullptr, false);
            if (!event.is_object()) continue;
            if (event["event"] == "card-end") ends[event["location"]] = event;
            if (event["event"] == "summary") summary = event;
        }
        return ends;
    }

    // Card `card`'s flash holds its own version's image, at its version's addresses.
    void ExpectOwnImage(int card) const {
        const bool hynix = card % 2 == 0;
        std::string why;
        EXPECT_TRUE(DumpHolds(ReadFileBytes(DumpOf(card)), SegmentsOf(hynix), hynix, why))
            << "card " << card << ": " << why;
    }

    wine_tests::ProgramFolder m_folder;
};

TEST_F(StationDemoRun, EightCardsOfBothVersionsEachGetTheirOwnImage) {
    const ProgramResult run = Run({});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    json summary;
    const std::map<std::string, json> ends = Ends(run.out, summary);
    ASSERT_EQ(ends.size(), size_t(kCards)) << run.out;
    for (int card = 1; card <= kCards; ++card) {
        const json& end = ends.at(Location(card));
        EXPECT_EQ(end["completed"], true) << end;
        EXPECT_EQ(end["version"],
                  std::string(card % 2 == 0 ? card::kVersionHynix : card::kVersionSamsung))
            << end;
        ExpectOwnImage(card);
    }
    EXPECT_EQ(summary["completed"], kCards) << run.out;
}

// The faulty card is the one of its seat; the others complete meanwhile.
TEST_F(StationDemoRun, ACardThatFailsLeavesTheOthersToComplete) {
    const ProgramResult run = Run({"--card", "3", "--final-reply", "0x02"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    json summary;
    const std::map<std::string, json> ends = Ends(run.out, summary);
    ASSERT_EQ(ends.size(), size_t(kCards)) << run.out;
    for (int card = 1; card <= kCards; ++card) {
        EXPECT_EQ(ends.at(Location(card))["completed"], card != 3) << ends.at(Location(card));
        if (card != 3) ExpectOwnImage(card);
    }
    EXPECT_EQ(platform::ExamineFile(DumpOf(3)).kind, platform::FileKind::Missing);
    EXPECT_EQ(summary["completed"], kCards - 1) << run.out;
    EXPECT_EQ(summary["failed"], 1) << run.out;
}

}  // namespace
