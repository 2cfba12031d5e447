// The frame content every receiver verifies: one definition per byte, a fast fill that agrees with it,
// and pixel layouts that match what the converters expect.
#include <algorithm>
#include <camsim/test_pattern.h>
#include <gtest/gtest.h>
#include <vector>

namespace camsim {

// Names the format in test output instead of dumping its bytes.
inline void PrintTo(const PixelFormatName& format, std::ostream* out) {
    *out << format.name;
}

namespace {

class EveryPixelFormat : public ::testing::TestWithParam<PixelFormatName> {};

TEST_P(EveryPixelFormat, FillAgreesWithTheByteDefinition) {
    const FrameGeometry g{GetParam().code, 300, 6, 258, 4, TestPattern::Off};
    std::vector<uint8_t> frame(payloadSize(g));
    fillTestPattern(g, 77, frame);
    for (size_t i = 0; i < frame.size(); ++i) {
        ASSERT_EQ(frame[i], testPatternByte(g, 77, i)) << "byte " << i;
    }
}

TEST_P(EveryPixelFormat, CheckingAPieceStartsAtItsOffset) {
    // A packet's slice starts anywhere inside a pixel group.
    const FrameGeometry g{GetParam().code, 64, 6, 2, 0, TestPattern::Off};
    std::vector<uint8_t> frame(payloadSize(g));
    fillTestPattern(g, 12, frame);
    const size_t start = 7;
    const std::span<const uint8_t> piece(frame.data() + start, frame.size() - start);
    EXPECT_EQ(findPatternMismatch(g, 12, piece, start), std::nullopt);
    EXPECT_EQ(findPatternMismatch(g, 13, piece, start).has_value(), true);
}

TEST_P(EveryPixelFormat, MovingFramesDifferAndAStillRampDoesNot) {
    FrameGeometry g{GetParam().code, 64, 4, 0, 0, TestPattern::Off};
    std::vector<uint8_t> a(payloadSize(g)), b(payloadSize(g));
    fillTestPattern(g, 1, a);
    fillTestPattern(g, 2, b);
    EXPECT_NE(a, b);
    g.pattern = TestPattern::GreyDiagonalRamp;
    fillTestPattern(g, 1, a);
    fillTestPattern(g, 2, b);
    EXPECT_EQ(a, b);
}

TEST_P(EveryPixelFormat, MismatchIsReportedAtItsOffset) {
    const FrameGeometry g{GetParam().code, 32, 2};
    std::vector<uint8_t> frame(payloadSize(g));
    fillTestPattern(g, 5, frame);
    frame[frame.size() / 2] ^= 0x01;
    EXPECT_EQ(findPatternMismatch(g, 5, frame), frame.size() / 2);
}

// A camera exposed for longer or with gain: the fast fill still agrees with the byte definition and a
// frame is checked with its brightness, not the default one.
TEST_P(EveryPixelFormat, OtherBrightnessesStayCheckable) {
    for (const uint32_t brightness : {kUnitBrightness / 3, kUnitBrightness * 5 / 2}) {
        FrameGeometry g{GetParam().code, 300, 6, 258, 4, TestPattern::Off};
        g.brightness = brightness;
        std::vector<uint8_t> frame(payloadSize(g));
        fillTestPattern(g, 21, frame);
        for (size_t i = 0; i < frame.size(); ++i) {
            ASSERT_EQ(frame[i], testPatternByte(g, 21, i)) << "byte " << i << ", brightness " << brightness;
        }
        EXPECT_EQ(findPatternMismatch(g, 21, frame), std::nullopt);
        g.brightness = kUnitBrightness;
        EXPECT_TRUE(findPatternMismatch(g, 21, frame).has_value()) << "brightness " << brightness;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryPixelFormat, ::testing::ValuesIn(kPixelFormats),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(TestPattern, PayloadSizeFollowsTheBitsPerPixelField) {
    EXPECT_EQ(payloadSize(pfnc::Mono8, 640, 480), 307200u);
    EXPECT_EQ(payloadSize(pfnc::Mono12Packed, 640, 480), 460800u);
    EXPECT_EQ(payloadSize(pfnc::RGB8, 4, 2), 24u);
    EXPECT_EQ(payloadSize(pfnc::YUV411Packed, 4, 2), 12u);
}

// Decodes the first two pixels of a packed group as the unpackers read them.
TEST(TestPattern, PackedLayoutsCarryTheUnpackedValues) {
    const FrameGeometry mono16{pfnc::Mono12, 8, 2};
    const FrameGeometry packed{pfnc::Mono12Packed, 8, 2};
    const auto value = [&](uint32_t pixel) {
        return testPatternByte(mono16, 9, pixel * 2) | (testPatternByte(mono16, 9, pixel * 2 + 1) << 8);
    };
    const uint32_t b0 = testPatternByte(packed, 9, 0), b1 = testPatternByte(packed, 9, 1),
                   b2 = testPatternByte(packed, 9, 2);
    EXPECT_EQ((b0 << 4) | (b1 & 0xF), static_cast<uint32_t>(value(0)));
    EXPECT_EQ((b2 << 4) | (b1 >> 4), static_cast<uint32_t>(value(1)));

    const FrameGeometry mono10{pfnc::Mono10, 8, 2};
    const FrameGeometry packed10{pfnc::Mono10Packed, 8, 2};
    const auto v10 = [&](uint32_t pixel) {
        return testPatternByte(mono10, 3, pixel * 2) | (testPatternByte(mono10, 3, pixel * 2 + 1) << 8);
    };
    const uint32_t c0 = testPatternByte(packed10, 3, 0), c1 = testPatternByte(packed10, 3, 1),
                   c2 = testPatternByte(packed10, 3, 2);
    EXPECT_EQ((c0 << 2) | (c1 & 0x3), static_cast<uint32_t>(v10(0)));
    EXPECT_EQ((c2 << 2) | ((c1 >> 4) & 0x3), static_cast<uint32_t>(v10(1)));
    EXPECT_LE(v10(0), 1023);
}

TEST(TestPattern, BgrIsRgbWithItsChannelsSwapped) {
    const FrameGeometry rgb{pfnc::RGB8, 16, 2}, bgr{pfnc::BGR8, 16, 2};
    for (uint64_t pixel = 0; pixel < 32; ++pixel) {
        EXPECT_EQ(testPatternByte(rgb, 4, pixel * 3), testPatternByte(bgr, 4, pixel * 3 + 2));
        EXPECT_EQ(testPatternByte(rgb, 4, pixel * 3 + 2), testPatternByte(bgr, 4, pixel * 3));
    }
}

TEST(TestPattern, RegionOfInterestShowsTheSameScene) {
    // Pixel (2, 1) of a region at offset (4, 2) is sensor pixel (6, 3) of the full frame.
    const FrameGeometry full{pfnc::Mono8, 64, 8, 0, 0};
    const FrameGeometry roi{pfnc::Mono8, 16, 4, 4, 2};
    EXPECT_EQ(testPatternByte(roi, 11, 1 * 16 + 2), testPatternByte(full, 11, 3 * 64 + 6));
}

TEST(TestPattern, PacketsFromTheWrongPlaceDoNotMatch) {
    // A frame of 1024x64 Mono8 in 8156-byte packets: every packet differs from every other one.
    const FrameGeometry g{pfnc::Mono8, 1024, 64};
    std::vector<uint8_t> frame(payloadSize(g));
    fillTestPattern(g, 3, frame);
    constexpr size_t kPacket = 8156;
    for (size_t a = 0; a + kPacket <= frame.size(); a += kPacket) {
        for (size_t b = a + kPacket; b + kPacket <= frame.size(); b += kPacket) {
            EXPECT_FALSE(std::equal(frame.begin() + a, frame.begin() + a + kPacket, frame.begin() + b))
                << a << " " << b;
        }
    }
}

// Values scale with the brightness and hold at the format's maximum; black and white test patterns stay.
TEST(TestPattern, BrightnessScalesComponentsAndSaturates) {
    FrameGeometry g{pfnc::Mono12, 256, 1, 0, 0, TestPattern::GreyDiagonalRamp};
    const auto value = [&](uint32_t pixel) {
        return testPatternByte(g, 0, pixel * 2) | (testPatternByte(g, 0, pixel * 2 + 1) << 8);
    };
    std::vector<uint32_t> unit(256);
    for (uint32_t x = 0; x < 256; ++x) {
        unit[x] = static_cast<uint32_t>(value(x));
    }
    g.brightness = 2 * kUnitBrightness;
    uint32_t saturated = 0;
    for (uint32_t x = 0; x < 256; ++x) {
        EXPECT_EQ(static_cast<uint32_t>(value(x)), std::min(2 * unit[x], 4095u)) << "pixel " << x;
        saturated += value(x) == 4095 ? 1 : 0;
    }
    EXPECT_EQ(saturated, 128u) << "the upper half of the ramp is clipped";
    g.brightness = kUnitBrightness / 4;
    EXPECT_EQ(static_cast<uint32_t>(value(255)), (unit[255] + 2) / 4);
    g.pattern = TestPattern::White;
    EXPECT_EQ(static_cast<uint32_t>(value(3)), 4095u);
}

} // namespace
} // namespace camsim
