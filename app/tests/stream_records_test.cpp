// The small records of a camera stream: the frame-rate meter over 31 arrival times, the acceptance rule
// of a statistics sample and the payload size of a frame.
#include "camera/statistics/statistics_record.h"
#include "camera/stream/frame_rate_meter.h"
#include "camera/stream/pixel_format_table.h"

#include <gtest/gtest.h>
#include <vector>

namespace varda {
namespace {

TEST(FrameRateMeterTest, FirstFrameGivesNoRate) {
    FrameRateMeter meter(1000);
    EXPECT_EQ(meter.arrive(5000), 0.0);
    EXPECT_EQ(meter.arrive(5000), 0.0) << "no tick passed since the oldest";
}

TEST(FrameRateMeterTest, AveragesOverTheLatestThirtyIntervals) {
    FrameRateMeter meter(1000); // a counter of milliseconds
    double rate = 0;
    // 40 frames 10 ms apart (0 to 390 ms), then one at 700 ms: the latest 31 times span 100 to 700 ms.
    for (std::uint64_t i = 0; i < 40; ++i)
        rate = meter.arrive(i * 10);
    EXPECT_DOUBLE_EQ(rate, 100.0);
    rate = meter.arrive(700);
    EXPECT_DOUBLE_EQ(rate, 1000.0 * 30 / (700 - 100));
    meter.clear();
    EXPECT_EQ(meter.arrive(10000), 0.0);
}

struct SampleCase {
    const char* name;
    std::vector<std::uint64_t> samples;
    std::uint32_t last, minimum, maximum, average, count;
};

class StatisticsRecordTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(StatisticsRecordTest, AccumulatesSamplesBelow0x7FFFFFFF) {
    StatisticsRecord record("FramesDelivered", 0);
    for (const std::uint64_t sample : GetParam().samples)
        record.accept(sample);
    EXPECT_EQ(record.last.load(), GetParam().last);
    EXPECT_EQ(record.minimum.load(), GetParam().minimum);
    EXPECT_EQ(record.maximum.load(), GetParam().maximum);
    EXPECT_EQ(record.average.load(), GetParam().average);
    EXPECT_EQ(record.count.load(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, StatisticsRecordTest,
    ::testing::Values(
        SampleCase{"None", {}, 0, 0xFFFFFFFFu, 0, 0, 0}, SampleCase{"One", {42}, 42, 42, 42, 42, 1},
        SampleCase{"Three", {10, 20, 25}, 25, 10, 25, 18, 3},
        SampleCase{"TooLargeChangesNothing", {10, 0x7FFFFFFF, 0x100000000}, 10, 10, 10, 10, 1},
        SampleCase{"JustBelowTheLimit", {0x7FFFFFFE}, 0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFE, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PayloadSizeTest, IsWidthTimesBitsTimesHeightOverEight) {
    EXPECT_EQ(payloadSize(640, 480, 0x01080001), 307200u); // Mono8
    EXPECT_EQ(payloadSize(640, 480, 0x010C0006), 460800u); // Mono12Packed
    EXPECT_EQ(payloadSize(640, 480, 0x01100005), 614400u); // Mono12
    EXPECT_EQ(payloadSize(640, 480, 0x01000001), 0u);      // no bits per pixel
    EXPECT_EQ(payloadSize(65536, 65536, 0x01080001), 0u);  // the device's 32-bit product wraps
}

TEST(PixelFormatTableTest, TwentyFiveCodesAreShownAndTwentyFourConverted) {
    int supported = 0;
    int converted = 0;
    for (std::uint32_t group : {0x01080000u, 0x010C0000u, 0x01100000u, 0x02180000u})
        for (std::uint32_t id = 0; id < 0x40; ++id) {
            supported += isSupportedPixelFormat(group | id);
            converted += isConvertedPixelFormat(group | id);
        }
    EXPECT_EQ(supported, 25);
    EXPECT_EQ(converted, 24);
    EXPECT_FALSE(isConvertedPixelFormat(0x01080001)); // Mono8 is drawn as delivered
    EXPECT_FALSE(isSupportedPixelFormat(0x01100007)); // Mono16
    EXPECT_EQ(frameConversion(0x010C002D), FrameConversion::BayerPacked);
    EXPECT_EQ(frameConversion(0x010C0004), FrameConversion::MonoPacked);
    EXPECT_EQ(frameConversion(0x01100013), FrameConversion::Bayer);
    EXPECT_EQ(frameConversion(0x01100003), FrameConversion::Mono);
}

} // namespace
} // namespace varda
