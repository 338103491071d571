// The modal run of a front end without a toolkit: calls from other threads run on the window's
// thread one at a time and in order, the window's own calls run at once, and calls still
// waiting when the window ends return undone.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MainWindowFixture.h"
#include "common/ControlIds.h"
#include "support/Latch.h"

namespace {

using MessageLoopTest = MainWindowTest;

TEST_F(MessageLoopTest, AnotherThreadsCallRunsOnTheWindowsThreadAndReturnsWhenDone) {
    std::thread::id first, second;
    bool ran = false;
    ASSERT_TRUE(loop.Send([&](CDownLoad_VarroDlg&) { first = std::this_thread::get_id(); }));
    ASSERT_TRUE(loop.Send([&](CDownLoad_VarroDlg&) {
        second = std::this_thread::get_id();
        ran = true;
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());
}

TEST_F(MessageLoopTest, TheWindowsOwnCallsRunAtOnce) {
    std::string textInside;
    OnWindow([&](CDownLoad_VarroDlg&) {
        window.SetControlText(IDC_HW_VERSION, "硬件版本号: 2.10.00");  // through the port
        textInside = window.GetItemText(IDC_HW_VERSION);
    });
    EXPECT_EQ(textInside, "硬件版本号: 2.10.00");
}

TEST_F(MessageLoopTest, PostsRunInTheirOrderBeforeLaterCalls) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(loop.Post([&order, i](CDownLoad_VarroDlg&) { order.push_back(i); }));
    }
    OnWindow([&](CDownLoad_VarroDlg&) { order.push_back(5); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The window's thread is busy while another thread's call waits its turn; then the window
// ends, and the waiting call returns without having run.
TEST_F(MessageLoopTest, ACallStillWaitingWhenTheWindowEndsReturnsUndone) {
    Latch busy(1);
    ASSERT_TRUE(loop.Post([&](CDownLoad_VarroDlg& d) {
        busy.Wait();
        d.OnCommand(kIdCancel);
    }));
    std::atomic<bool> ran{false}, returned{false}, result{true};
    std::thread caller([&] {
        result = loop.Send([&](CDownLoad_VarroDlg&) { ran = true; });
        returned = true;
    });
    EXPECT_TRUE(loop.WaitForCallsWaiting(1));
    EXPECT_FALSE(returned.load());
    busy.CountDown();
    caller.join();
    EXPECT_FALSE(result.load());
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(run->Join(), kIdCancel);
    EXPECT_FALSE(loop.Send([&](CDownLoad_VarroDlg&) { ran = true; }));
    EXPECT_FALSE(loop.Post([&](CDownLoad_VarroDlg&) { ran = true; }));
    EXPECT_FALSE(ran.load());
}

}  // namespace
