// The camera's acknowledge and stream packet writers: where each field lands.
#include "gvcp/gvcp_packet.h"
#include "gvsp/gvsp_packet.h"

#include <gtest/gtest.h>
#include <vector>

namespace camsim {
namespace {

TEST(GvcpPacket, AckLengthFollowsThePayload) {
    gvcp::AckWriter ack(gvcp::Status::AccessDenied, gvcp::command::WriteRegAck, 7);
    ack.putBe16(0);
    ack.putBe16(3);
    const auto b = ack.bytes();
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(b[1], 0x06);
    EXPECT_EQ(b[3], 0x83);
    EXPECT_EQ(b[5], 4);
    EXPECT_EQ(b[7], 7);
}

TEST(GvspPacket, StandardAndExtendedHeaders) {
    std::vector<uint8_t> out(64, 0xEE);
    ASSERT_EQ(gvsp::writeHeader(out, false, 0, 0x1234, gvsp::Format::Payload, 0x010203), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0x12, 0x34, 0x03, 0x01, 0x02, 0x03}));
    ASSERT_EQ(gvsp::writeHeader(out, true, 0, 0x0102030405060708ULL, gvsp::Format::Trailer, 0x0A0B0C0D), 20u);
    EXPECT_EQ(out[4], 0x82); // extended-id flag and format
    EXPECT_EQ(out[8], 0x01);
    EXPECT_EQ(out[15], 0x08);
    EXPECT_EQ(out[16], 0x0A);
    EXPECT_EQ(out[19], 0x0D);
}

TEST(GvspPacket, ImageLeaderLayout) {
    std::vector<uint8_t> out(64, 0);
    const gvsp::ImageLeader image{gvsp::kPayloadTypeImage, 0x1122334455667788ULL, 0x01080009, 640, 480, 2, 4};
    ASSERT_EQ(gvsp::writeImageLeader(out, false, 9, image), 44u);
    EXPECT_EQ(out[4] & 0x0F, 1);
    EXPECT_EQ(out[8 + 3], 0x01); // payload type image
    EXPECT_EQ(out[8 + 4], 0x11);
    EXPECT_EQ(out[8 + 15], 0x09); // pixel format low byte
    EXPECT_EQ((out[8 + 18] << 8) | out[8 + 19], 640);
    EXPECT_EQ(out[8 + 27], 2);
    EXPECT_EQ(gvsp::writeImageLeader(std::span<uint8_t>(out).first(43), false, 9, image), 0u);
}

} // namespace
} // namespace camsim
