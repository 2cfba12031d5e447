// GVSP wire format: both header forms, leader and trailer, and what is rejected.
#include "wire/gvsp_header.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wire::gvsp {
namespace {

// Writes GVSP headers and image leaders and parses them back, then parses packets spelled out as
// bytes, which catches a mistake that writer and parser share. The header comes first in every
// packet: its format tells whether a leader, payload or trailer follows, and its size() where that
// body starts, 8 bytes in with standard ids and 20 with extended ones. This fixture carries one
// header per round trip.
class HeaderRoundTrip : public testing::TestWithParam<Header> {};

TEST_P(HeaderRoundTrip, ParsesWhatWasWritten) {
    std::array<uint8_t, 32> bytes{};
    const Header in = GetParam();
    // The writer returns the bytes it used. The assertion stops the test here on a mismatch, since
    // the parser is handed exactly that many.
    ASSERT_EQ(writeHeader(bytes, in), in.size());
    const auto out = parseHeader(std::span(bytes).first(in.size()));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->blockId, in.blockId);
    EXPECT_EQ(out->packetId, in.packetId);
    EXPECT_EQ(out->format, in.format);
    EXPECT_EQ(out->extended, in.extended);
    EXPECT_EQ(out->status, in.status);
}

// The ids sit at the limits of each form: 0xFFFF and 0xFFFFFF are the largest a 16-bit block id
// and a 24-bit packet id can hold, while 0x123456789 and 0x01000000 need the extended fields.
INSTANTIATE_TEST_SUITE_P(Forms, HeaderRoundTrip,
                         testing::Values(Header{0, 1, Format::Leader, 0, false},
                                         Header{0, 0xFFFF, Format::Payload, 0xFFFFFF, false},
                                         Header{0x0100, 7, Format::Trailer, 12, false},
                                         Header{0, 0x123456789ull, Format::Payload, 0x01000000, true}),
                         [](const auto& c) {
                             // The index keeps names unique when form and format repeat; the last
                             // case becomes extended_3_3.
                             return std::string(c.param.extended ? "extended_" : "standard_") +
                                    std::to_string(static_cast<int>(c.param.format)) + "_" +
                                    std::to_string(c.index);
                         });

TEST(GvspHeader, RejectsShortAndUnknownFormats) {
    std::array<uint8_t, 8> bytes{};
    bytes[4] = 0x07; // unknown format
    EXPECT_FALSE(parseHeader(bytes));
    // A known format, so that the refusal below is due to the seven bytes alone.
    bytes[4] = 0x03;
    EXPECT_FALSE(parseHeader(std::span(bytes).first(7)));
    // The top bit of the format byte selects the extended form, so the length needed rises from 8
    // to 20 before the ids can be read.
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
    // Line padding counts once per line and frame padding once at the end: 640 pixels of 12 bits
    // are 960 bytes, plus 4 is 964, times 480 is 462720, plus 16 is 462736.
    EXPECT_EQ(out->payloadBytes(), (640u * 12 / 8 + 4) * 480 + 16);
}

TEST(GvspLeader, NonImagePayloadAndShortLeaderAreRejected) {
    ImageLeader l;
    l.payloadType = 0x0003; // file
    std::array<uint8_t, kImageLeaderSize> bytes{};
    // The writer accepts the type, so it is the parser that turns it down.
    ASSERT_NE(writeImageLeader(bytes, l), 0u);
    EXPECT_FALSE(parseImageLeader(bytes));
    // With the image type restored, the missing byte is the sole reason for the next refusal.
    l.payloadType = kPayloadTypeImage;
    ASSERT_NE(writeImageLeader(bytes, l), 0u);
    EXPECT_FALSE(parseImageLeader(std::span(bytes).first(kImageLeaderSize - 1)));
}

// An image leader with standard ids, byte for byte as a camera sends it: block 0x0102, Mono8 640 x 480.
TEST(GvspLeader, LeaderFromACamera) {
    const std::vector<uint8_t> packet{
        0x00, 0x00, 0x01, 0x02, 0x01, 0x00, 0x00, 0x00, // status, block id, format leader, packet id 0
        0x00, 0x00, 0x00, 0x01,                         // reserved, payload type image
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, // timestamp
        0x01, 0x08, 0x00, 0x01,                         // Mono8
        0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01, 0xE0, // 640 x 480
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08, // offset 16, 8
        0x00, 0x00, 0x00, 0x00};                        // padding
    const auto header = parseHeader(packet);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->extended);
    EXPECT_EQ(header->format, Format::Leader);
    EXPECT_EQ(header->blockId, 0x0102u);
    EXPECT_EQ(header->packetId, 0u);
    // The leader parser expects the body alone, so the header's 8 bytes are cut off first.
    const auto leader = parseImageLeader(std::span(packet).subspan(header->size()));
    ASSERT_TRUE(leader);
    EXPECT_EQ(leader->timestamp, 0x0000000100000002ull);
    EXPECT_EQ(leader->pixelFormat, 0x01080001u);
    EXPECT_EQ(leader->width, 640u);
    EXPECT_EQ(leader->height, 480u);
    EXPECT_EQ(leader->offsetX, 16u);
    EXPECT_EQ(leader->offsetY, 8u);
    // One byte per pixel and no padding; the offsets place the image on the sensor and do not add
    // to its size.
    EXPECT_EQ(leader->payloadBytes(), 640u * 480u);
}

// A payload packet with extended ids and a trailer without the size y field.
TEST(GvspHeader, ExtendedPayloadAndShortTrailerFromACamera) {
    // Format byte 0x83 is payload with the extended flag. The short id fields stay zero, the
    // 64-bit block id follows at byte 8 and the packet id at byte 16; 0xAB is the first data byte
    // after the header.
    const std::vector<uint8_t> payload{0x00, 0x00, 0x00, 0x00, 0x83, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0xAB};
    const auto header = parseHeader(payload);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->extended);
    EXPECT_EQ(header->format, Format::Payload);
    EXPECT_EQ(header->blockId, 0x0000000100000002ull);
    EXPECT_EQ(header->packetId, 0x00010005u);
    EXPECT_EQ(header->size(), kExtendedHeaderSize);

    const std::vector<uint8_t> trailerBody{0x00, 0x00, 0x00, 0x01};
    const auto trailer = parseTrailer(trailerBody);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->payloadType, kPayloadTypeImage);
    // The 4-byte body ends after the payload type, so 0 means here that no height was sent, not an
    // image without lines.
    EXPECT_EQ(trailer->height, 0u);
    EXPECT_FALSE(parseTrailer(std::span(trailerBody).first(3)));
}

} // namespace
} // namespace wire::gvsp
