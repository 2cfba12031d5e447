// The display-rate rule over synthetic arrival times: a camera as fast as the rate is drawn whole
// however its frames jitter, a faster one at the rate, a slower one frame by frame, and a steady stream
// faster than the rate never freezes.
#include "camera/stream/display_rate_rule.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace varda {
namespace {

constexpr std::uint64_t kSecond = 1'000'000'000; // counter ticks: nanoseconds

struct StreamCase {
    const char* name;
    double cameraFps;
    std::uint64_t jitter; // each arrival is late by up to this many ticks, uniformly
    std::uint32_t rate;   // maximum display rate
    double drawnPerSecond;
};

class DisplayRateRuleTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DisplayRateRuleTest, DrawsAtTheCameraRateCappedAtTheDisplayRate) {
    const StreamCase& stream = GetParam();
    constexpr std::uint32_t kSeed = 24;
    std::mt19937_64 random(kSeed);
    std::uniform_int_distribution<std::uint64_t> late(0, stream.jitter);
    DisplayRateRule rule;
    const std::uint64_t interval = kSecond / stream.rate;
    const std::uint64_t start = 5 * kSecond; // a counter that has run for a while
    constexpr int kSeconds = 10;
    const auto frames = static_cast<int>(stream.cameraFps * kSeconds);
    int drawn = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const auto due =
            static_cast<std::uint64_t>(frame * (static_cast<double>(kSecond) / stream.cameraFps));
        drawn += rule.take(start + due + late(random), interval);
    }
    EXPECT_NEAR(drawn / static_cast<double>(kSeconds), stream.drawnPerSecond, 0.25)
        << drawn << " of " << frames << " frames drawn in " << kSeconds << " s (seed " << kSeed << ")";
}

INSTANTIATE_TEST_SUITE_P(Streams, DisplayRateRuleTest,
                         ::testing::Values(StreamCase{"AtTheRateSteady", 30, 0, 30, 30},
                                           StreamCase{"AtTheRateJittering", 30, 6'000'000, 30, 30},
                                           StreamCase{"JustUnderTheRateJittering", 29.5, 4'000'000, 30, 29.5},
                                           StreamCase{"HundredAtThirty", 100, 0, 30, 30},
                                           StreamCase{"HundredAtThirtyJittering", 100, 2'000'000, 30, 30},
                                           StreamCase{"ThousandAtThirty", 1000, 0, 30, 30},
                                           StreamCase{"SlowerThanTheRate", 10, 3'000'000, 30, 10},
                                           StreamCase{"FasterThanARateOfOne", 25, 0, 1, 1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(DisplayRateRule, TheFirstFrameIsDrawnAndTheNextOnlyWhenItsTimeHasCome) {
    DisplayRateRule rule;
    const std::uint64_t interval = kSecond / 30;
    const std::uint64_t start = 7 * kSecond;
    EXPECT_TRUE(rule.take(start, interval));
    EXPECT_FALSE(rule.take(start + 1, interval));
    EXPECT_FALSE(rule.take(start + interval / 2 - 1, interval)) << "never twice within half an interval";
    // After a pause the next frame is drawn, and the cap holds right after it.
    EXPECT_TRUE(rule.take(start + 3 * kSecond, interval));
    EXPECT_FALSE(rule.take(start + 3 * kSecond + interval / 4, interval));
    EXPECT_TRUE(rule.take(start + 3 * kSecond + interval, interval));
}

} // namespace
} // namespace varda
