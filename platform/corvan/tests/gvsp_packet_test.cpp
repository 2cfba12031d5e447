// GVSP wire format: both header forms, leader and trailer, and what is rejected.
#include "gvsp/gvsp_packet.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace corvan::gvsp {
namespace {

class HeaderRoundTrip : public testing::TestWithParam<Header> {};

TEST_P(HeaderRoundTrip, ParsesWhatWasWritten) {
    std::array<uint8_t, 32> bytes{};
    const Header in = GetParam();
    ASSERT_EQ(writeHeader(bytes, in), in.size());
    const auto out = parseHeader(std::span(bytes).first(in.size()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->blockId, in.blockId);
    EXPECT_EQ(out->packetId, in.packetId);
    EXPECT_EQ(out->format, in.format);
    EXPECT_EQ(out->extended, in.extended);
    EXPECT_EQ(out->status, in.status);
}

INSTANTIATE_TEST_SUITE_P(Forms, HeaderRoundTrip,
                         testing::Values(Header{0, 1, Format::Leader, 0, false},
                                         Header{0, 0xFFFF, Format::Payload, 0xFFFFFF, false},
                                         Header{0x0100, 7, Format::Trailer, 12, false},
                                         Header{0, 0x123456789ull, Format::Payload, 0x01000000, true}),
                         [](const auto& c) {
                             return std::string(c.param.extended ? "extended_" : "standard_") +
                                    std::to_string(static_cast<int>(c.param.format)) + "_" +
                                    std::to_string(c.index);
                         });

TEST(GvspHeader, RejectsShortAndUnknownFormats) {
    std::array<uint8_t, 8> bytes{};
    bytes[4] = 0x07; // unknown format
    EXPECT_FALSE(parseHeader(bytes));
    bytes[4] = 0x03;
    EXPECT_FALSE(parseHeader(std::span(bytes).first(7)));
    bytes[4] = 0x83; // extended flag but only 8 bytes
    EXPECT_FALSE(parseHeader(bytes));
}

TEST(GvspLeader, ImageLeaderRoundTripAndPayloadSize) {
    ImageLeader l;
    l.payloadType = kPayloadTypeImage;
    l.timestamp = 0x0102030405060708ull;
    l.pixelFormat = 0x010C0006; // 12 bits per pixel
    l.width = 640;
    l.height = 480;
    l.paddingX = 4;
    l.paddingY = 16;
    std::array<uint8_t, kImageLeaderSize> bytes{};
    ASSERT_EQ(writeImageLeader(bytes, l), kImageLeaderSize);
    const auto out = parseImageLeader(bytes);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->timestamp, l.timestamp);
    EXPECT_EQ(out->width, 640u);
    EXPECT_EQ(out->payloadBytes(), (640u * 12 / 8 + 4) * 480 + 16);
}

TEST(GvspLeader, NonImagePayloadAndShortLeaderAreRejected) {
    ImageLeader l;
    l.payloadType = 0x0003; // file
    std::array<uint8_t, kImageLeaderSize> bytes{};
    ASSERT_NE(writeImageLeader(bytes, l), 0u);
    EXPECT_FALSE(parseImageLeader(bytes));
    l.payloadType = kPayloadTypeImage;
    ASSERT_NE(writeImageLeader(bytes, l), 0u);
    EXPECT_FALSE(parseImageLeader(std::span(bytes).first(kImageLeaderSize - 1)));
}

} // namespace
} // namespace corvan::gvsp
