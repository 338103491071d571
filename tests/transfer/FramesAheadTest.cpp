// Frames built ahead of the link: in order, one build at a time, never into the buffer of a
// frame that may still be resent, and never more than two frames ahead of the one taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/FramesAhead.h"

namespace {

constexpr int32_t kFrameBytes = 64;

// Frame n is kFrameBytes bytes of value n; the build numbered `last` gives `lastKind`.
class NumberedFrames {
  public:
    NumberedFrames(uint64_t last, BuiltFrame::Kind lastKind) : m_last(last), m_lastKind(lastKind) {}

    // The lock is dropped while the buffer is filled, so that a second build running at the same
    // time can enter and find m_building set. Held throughout, it would put the builds one after
    // the other and hide the overlap the tests look for.
    BuiltFrame Build(uint8_t* frame) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t n = m_started++;
        if (m_building) m_overlapped = true;
        m_building = true;
        lock.unlock();

        BuiltFrame built{m_lastKind};
        // Builds are numbered from 0: with m_last = 3, builds 0, 1 and 2 give data and the fourth
        // gives the closing kind.
        if (n < m_last) {
            std::fill_n(frame, kFrameBytes, uint8_t(n));
            built = {BuiltFrame::Kind::Data, frame, kFrameBytes, int32_t(n)};
        }
        lock.lock();
        m_building = false;
        ++m_finished;
        m_changed.notify_all();
        return built;
    }

    // Waits until `count` builds have run.
    void WaitFinished(uint64_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The count never goes down, so a caller that comes after the builds have run passes at
        // once.
        m_changed.wait(lock, [&] { return m_finished >= count; });
    }
    uint64_t Started() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }
    uint64_t Finished() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_finished;
    }
    bool Overlapped() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_overlapped;
    }

  private:
    const uint64_t m_last;
    const BuiltFrame::Kind m_lastKind;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_started = 0;
    uint64_t m_finished = 0;
    bool m_building = false;
    bool m_overlapped = false;
};

// The length is compared first, so the bytes are read only for a frame of full length.
bool Holds(const BuiltFrame& frame, uint8_t value) {
    return frame.length == kFrameBytes && std::all_of(frame.bytes, frame.bytes + kFrameBytes,
                                                      [&](uint8_t b) { return b == value; });
}

class FramesAheadTest : public ::testing::Test {
  protected:
    std::array<std::vector<uint8_t>, 3> m_buffers = {std::vector<uint8_t>(kFrameBytes),
                                                     std::vector<uint8_t>(kFrameBytes),
                                                     std::vector<uint8_t>(kFrameBytes)};
    std::array<uint8_t*, 3> Buffers() {
        return {m_buffers[0].data(), m_buffers[1].data(), m_buffers[2].data()};
    }
};

TEST_F(FramesAheadTest, FramesStayIntactWhileTheyMayBeResent) {
    constexpr uint64_t kFrames = 8;
    NumberedFrames source(kFrames, BuiltFrame::Kind::NoMore);
    FramesAhead ahead([&](uint8_t* frame) { return source.Build(frame); }, Buffers());
    for (uint64_t k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        const BuiltFrame frame = ahead.Take();
        ASSERT_EQ(frame.kind, BuiltFrame::Kind::Data);
        EXPECT_EQ(frame.chunk, int32_t(k));
        EXPECT_TRUE(Holds(frame, uint8_t(k)));
        // Builds 0 to k have run for the frame in hand, and one more may have started: at k = 0
        // that is at most 2.
        EXPECT_LE(source.Started(), k + 2) << "more than one frame ahead before the write";

        ahead.Written();
        // Once frame k is written, frames k + 1 and k + 2 may both be built, which makes k + 3
        // builds counted from 0. The cap is the 8 data builds plus the one that says NoMore: k = 5
        // gives 8, k = 6 gives 9, and k = 7 stays at 9.
        const uint64_t twoAhead = std::min(k + 3, kFrames + 1);
        source.WaitFinished(twoAhead);
        EXPECT_TRUE(Holds(frame, uint8_t(k))) << "the frame after next went into its buffer";
        ahead.Written();  // a resend builds nothing more
        EXPECT_EQ(source.Started(), twoAhead);
        EXPECT_TRUE(Holds(frame, uint8_t(k)));
    }
    EXPECT_EQ(ahead.Take().kind, BuiltFrame::Kind::NoMore);
    EXPECT_EQ(source.Started(), kFrames + 1) << "built on after the end";
    EXPECT_FALSE(source.Overlapped());
}

TEST_F(FramesAheadTest, FileErrorComesInItsPlaceAndEndsTheBuilding) {
    // The error is the fourth build and may be ready while earlier frames are still waiting, yet
    // it has to come out after frames 0, 1 and 2. Nothing may be built behind it, so the count
    // stays at 4.
    NumberedFrames source(3, BuiltFrame::Kind::FileError);
    FramesAhead ahead([&](uint8_t* frame) { return source.Build(frame); }, Buffers());
    for (int k = 0; k < 3; ++k) {
        const BuiltFrame frame = ahead.Take();
        ASSERT_EQ(frame.kind, BuiltFrame::Kind::Data);
        EXPECT_EQ(frame.chunk, k);
        ahead.Written();
    }
    EXPECT_EQ(ahead.Take().kind, BuiltFrame::Kind::FileError);
    EXPECT_EQ(source.Started(), 4u);
}

// A transfer that ends drops what was built ahead; the frame in hand is finished first.
TEST_F(FramesAheadTest, EndingEarlyWaitsForTheFrameInHand) {
    NumberedFrames source(100, BuiltFrame::Kind::NoMore);
    {
        FramesAhead ahead([&](uint8_t* frame) { return source.Build(frame); }, Buffers());
        ahead.Take();
        ahead.Written();
    }
    // Frame 0 was taken and written, so builds 0, 1 and 2 were due out of the 100. Equal counts of
    // started and finished builds mean that none was still running when the inner scope destroyed
    // `ahead`.
    EXPECT_EQ(source.Started(), 3u);
    EXPECT_EQ(source.Finished(), 3u);
    EXPECT_FALSE(source.Overlapped());
}

}  // namespace
