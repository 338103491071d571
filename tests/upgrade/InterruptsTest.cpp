// Ctrl-C and a hang-up: at once outside the download, confirmed within a few seconds inside it.

#include <gtest/gtest.h>

#include "upgrade/Interrupts.h"

namespace {

using cli::InterruptAction;
using cli::InterruptPolicy;

struct Press {
    bool downloading;
    double at;  // seconds
    InterruptAction action;
};

class InterruptSequence : public testing::TestWithParam<std::vector<Press>> {};

TEST_P(InterruptSequence, GivesEachPressItsAction) {
    InterruptPolicy policy;
    int index = 0;
    for (const Press& press : GetParam()) {
        EXPECT_EQ(policy.OnInterrupt(press.downloading, press.at), press.action)
            << "press " << index;
        ++index;
    }
}

constexpr double kWindow = cli::kInterruptConfirmSeconds;

INSTANTIATE_TEST_SUITE_P(Presses, InterruptSequence,
                         testing::Values(
                             // Outside the download: at once.
                             std::vector<Press>{{false, 0, InterruptAction::EndNow}},
                             // Twice within the time: given up.
                             std::vector<Press>{{true, 10, InterruptAction::AskAgain},
                                                {true, 10 + kWindow, InterruptAction::GiveUp}},
                             // The second too late asks again; a third in time gives up.
                             std::vector<Press>{
                                 {true, 10, InterruptAction::AskAgain},
                                 {true, 10 + kWindow + 0.1, InterruptAction::AskAgain},
                                 {true, 12 + kWindow, InterruptAction::GiveUp}},
                             // A press during the download, then one after it: at once.
                             std::vector<Press>{{true, 10, InterruptAction::AskAgain},
                                                {false, 11, InterruptAction::EndNow}}));

TEST(InterruptPolicy, AHangUpLetsTheDownloadFinish) {
    EXPECT_EQ(InterruptPolicy::OnHangUp(true), cli::HangUpAction::CarryOn);
    EXPECT_EQ(InterruptPolicy::OnHangUp(false), cli::HangUpAction::EndNow);
}

}  // namespace
