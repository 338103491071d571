// The station window's demo as a newcomer runs it, on the data folder of small images of the
// whole-run tests, into a run folder with Chinese characters and a space in its name: the Qt
// window offscreen on Linux, the Win32 window under Wine (told to close once done). It ends by
// itself with code 0 once its eight cards have ended; each card meant to complete has its own
// version's image in its flash dump, each faulty one failed and left no dump; the log and (Qt)
// the grab of the window are in the run's folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "CliScenario.h"
#include "platform/Files.h"
#include "station/WindowStation.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using testing::HasSubstr;

// The images' segments land at 0x00100000, 0x00200000 and 0x00300000 (CliScenario's
// configuration files); a dump starts at the lowest address written.
constexpr size_t kSegmentSpacing = 0x00100000;

struct Card {
    int number;
    const char* version;
    bool completes;
};

const Card kCards[] = {{1, "2.00.00", true}, {2, "2.10.00", true}, {3, "2.00.00", false},
                       {4, "2.10.00", true}, {5, "2.00.00", true}, {6, "2.20.00", false},
                       {7, "2.00.00", true}, {8, "2.10.00", true}};

testing::AssertionResult DumpHoldsImage(const std::vector<uint8_t>& dump,
                                        const std::string& version) {
    const std::vector<std::vector<uint8_t>> segments = CliScenario::Segments(version);
    for (size_t i = 0; i < segments.size(); ++i) {
        const size_t offset = i * kSegmentSpacing;
        if (dump.size() < offset + segments[i].size() ||
            !std::equal(segments[i].begin(), segments[i].end(), dump.begin() + long(offset))) {
            return testing::AssertionFailure()
                   << "segment " << i << " of " << version << " is not in the dump of "
                   << dump.size() << " bytes";
        }
    }
    return testing::AssertionSuccess();
}

TEST(StationDemo, EightCardsEndAsMeantAndEachCompletedFlashHoldsItsOwnImage) {
    CliScenario scenario;
    TempDir top;
    const std::string folder = top.File("运行 文件夹");
    const ProgramResult run =
        RunProgram({DLV_STATION_DEMO, DLV_STATION_DEMO_END, "--time-scale", "0.1", "--data-dir",
                    scenario.DataDir(), "--folder", folder, "--dump-flash"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string report = run.out + run.err;
    for (const Card& card : kCards) {
        SCOPED_TRACE("card " + std::to_string(card.number));
        const std::string dump = folder + "/flash-" + std::to_string(card.number) + ".bin";
        EXPECT_THAT(report, HasSubstr("card " + std::to_string(card.number) + " (1-1." +
                                      std::to_string(card.number) + ", " + card.version + "): " +
                                      (card.completes ? "1 completed, 0 failed"
                                                      : "0 completed, 1 failed")));
        if (card.completes) {
            EXPECT_TRUE(DumpHoldsImage(ReadFileBytes(dump), card.version));
        } else {
            EXPECT_EQ(platform::ExamineFile(dump).kind, platform::FileKind::Missing);
        }
    }
    EXPECT_THAT(report, testing::Not(HasSubstr("not as meant")));
    // A header line and a record a card.
    const std::vector<uint8_t> log =
        ReadFileBytes(folder + "/" + station::WindowStation::LogFileName(std::time(nullptr)));
    EXPECT_EQ(int(Lines(std::string(log.begin(), log.end())).size()), 1 + int(std::size(kCards)));
#ifndef _WIN32
    EXPECT_FALSE(ReadFileBytes(folder + "/station.png").empty());
#endif
}

}  // namespace
