// The stream's frame rate and bandwidth: plausible for a steady camera, and never impossible when frames
// finish together after resends or a stall.
#include "stream/rate_window.h"

#include <gtest/gtest.h>
#include <optional>

namespace corvan {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

class RateWindowTest : public testing::Test {
protected:
    // One more frame of `bytes` finished `after` the previous one.
    std::optional<RateWindow::Rates> frame(microseconds after, uint64_t bytes = 307200) {
        now_ += after;
        ++frames_;
        bytes_ += bytes;
        return window_.update(now_, frames_, bytes_);
    }

    RateWindow window_;
    RateWindow::Clock::time_point now_{RateWindow::Clock::now()};
    uint64_t frames_{0};
    uint64_t bytes_{0};
};

TEST_F(RateWindowTest, ASteadyCameraReadsAtItsRateAndBandwidth) {
    std::optional<RateWindow::Rates> last;
    for (int i = 0; i < 150; ++i) // five seconds of 30 fps, 640 x 480 Mono8
        last = frame(microseconds(33333));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->framesPerSecond, 30u);
    EXPECT_EQ(last->megabitsPerSecond, 74u); // 307200 bytes x 8 x 30
}

// Right after each window restarts, a frame that finishes 0.15 ms after the one before (both waited for
// a resend) must not read as 6,667 frames a second.
TEST_F(RateWindowTest, FramesFinishingTogetherNeverReadAsAnImpossibleRate) {
    uint64_t highest = 0;
    const auto note = [&](const std::optional<RateWindow::Rates>& r) {
        if (r)
            highest = std::max(highest, r->framesPerSecond);
    };
    note(frame(microseconds(0)));
    for (int second = 0; second < 5; ++second) {
        // 25 fps: the 25th frame ends a window of exactly one second, and a new one begins with it.
        for (int i = 0; i < 25; ++i)
            note(frame(microseconds(40000)));
        // That frame had waited for a resend of the next one, which finishes right after it.
        note(frame(microseconds(150)));
        now_ -= microseconds(150); // the camera's cadence goes on
    }
    EXPECT_GE(highest, 25u);
    EXPECT_LE(highest, 30u) << "a 25 fps camera";
}

TEST_F(RateWindowTest, TheFirstFramesOfAnAcquisitionShowNoRateUntilTheyCanTellOne) {
    EXPECT_FALSE(frame(microseconds(0))) << "one frame has no rate";
    EXPECT_FALSE(frame(microseconds(200))) << "two frames 0.2 ms apart tell nothing yet";
    const auto third = frame(microseconds(66000));
    ASSERT_TRUE(third) << "a short run shows its rate";
    EXPECT_LE(third->framesPerSecond, 31u);
}

TEST_F(RateWindowTest, AFastCamerasFirstFramesShowItsRateBeforeTheShortestSpan) {
    EXPECT_FALSE(frame(microseconds(0)));
    std::optional<RateWindow::Rates> fifth;
    for (int i = 0; i < 5; ++i) // 200 fps: six frames within 25 ms
        fifth = frame(microseconds(5000));
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->framesPerSecond, 200u);
}

TEST_F(RateWindowTest, AResetForgetsTheLastAcquisition) {
    for (int i = 0; i < 60; ++i)
        frame(microseconds(33333));
    window_.reset();
    now_ += std::chrono::seconds(10);
    EXPECT_FALSE(frame(microseconds(0)));
    const auto r = frame(microseconds(100000));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->framesPerSecond, 10u) << "the pause before the new acquisition is not counted";
}

} // namespace
} // namespace corvan
