// The call counting that both serial backends share: a Close from another thread wakes the
// calls inside and the handle goes only once the last of them has left.

#include <gtest/gtest.h>

#include <memory>

#include "platform/PortCallGate.h"

namespace {

using platform::PortCallGate;

TEST(PortCallGateTest, CloseWhileCallsAreInsideReleasesWhenTheLastLeaves) {
    int releases = 0;
    int wakes = 0;
    {
        PortCallGate gate([&] { ++releases; });
        auto first = std::make_unique<PortCallGate::Call>(gate);
        auto second = std::make_unique<PortCallGate::Call>(gate);
        ASSERT_TRUE(*first);
        ASSERT_TRUE(*second);

        gate.Close([&] { ++wakes; });
        EXPECT_TRUE(gate.IsClosed());
        EXPECT_EQ(wakes, 1);
        EXPECT_EQ(releases, 0) << "released under a call";
        EXPECT_FALSE(PortCallGate::Call(gate)) << "a call entered a closed port";

        first.reset();
        EXPECT_EQ(releases, 0);
        second.reset();
        EXPECT_EQ(releases, 1);

        gate.Close([&] { ++wakes; });
        EXPECT_EQ(wakes, 1) << "a second close woke again";
    }
    EXPECT_EQ(releases, 1);
}

TEST(PortCallGateTest, HandleGoesAtCloseWithNoCallInsideOrWithTheGate) {
    int releases = 0;
    {
        PortCallGate gate([&] { ++releases; });
        { PortCallGate::Call call(gate); }
        gate.Close([] {});
        EXPECT_EQ(releases, 1);
    }
    EXPECT_EQ(releases, 1);
    {
        PortCallGate neverClosed([&] { ++releases; });
    }
    EXPECT_EQ(releases, 2);
}

}  // namespace
