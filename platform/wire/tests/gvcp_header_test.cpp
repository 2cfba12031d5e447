// GVCP command and acknowledge headers as they arrive on the wire, and what the parsers refuse.
#include "wire/gvcp_header.h"
#include "wire/status.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wire::gvcp {
namespace {

// Feeds literal datagrams to the GVCP header parsers and checks the fields, the payload and the
// refusals. A command starts with the key 0x42 and flags, an acknowledge with a 16-bit status in
// the same place, so each has its own parser. Below, one command has a wrong key and one is a byte
// short. For acknowledges, parseAck compares the announced length with what arrived and yields
// header and payload together; loadBe32 and parsePendingAck then work on that payload.
TEST(GvcpHeader, HeaderNeedsTheKeyAndEightBytes) {
    const std::vector<uint8_t> good{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34};
    const auto h = parseCommandHeader(good);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->flags, 0x11);
    EXPECT_EQ(h->command, command::Discovery);
    EXPECT_EQ(h->requestId, 0x1234);
    EXPECT_FALSE(parseCommandHeader(std::vector<uint8_t>{0x43, 0x11, 0, 2, 0, 0, 0, 1}));
    EXPECT_FALSE(parseCommandHeader(std::vector<uint8_t>{0x42, 0x11, 0, 2, 0, 0, 0}));
}

// READREG_ACK answering request 0x1234 with two registers, byte for byte as a camera sends it.
TEST(GvcpHeader, ReadRegAckFromACamera) {
    const std::vector<uint8_t> datagram{0x00, 0x00, 0x00, 0x81, 0x00, 0x08, 0x12, 0x34, // header
                                        0x00, 0x00, 0x00, 0x01, 0xA9, 0xFE, 0x00, 0x05};
    const auto ack = parseAck(datagram);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header.status, 0x0000);
    EXPECT_EQ(ack->header.answer, command::ReadRegAck);
    EXPECT_EQ(ack->header.ackId, 0x1234);
    ASSERT_EQ(ack->payload.size(), 8u);
    // Offset 4 skips the first register's value; registers are answered in 4-byte words without
    // their addresses.
    EXPECT_EQ(loadBe32(ack->payload, 4), 0xA9FE0005u);
}

TEST(GvcpHeader, ErrorStatusAndTrailingBytesBeyondTheLength) {
    // WRITEREG_ACK with ACCESS_DENIED; a padding byte after the announced payload is not part of it.
    const std::vector<uint8_t> datagram{0x80, 0x06, 0x00, 0x83, 0x00, 0x04, 0x00,
                                        0x07, 0x00, 0x00, 0x00, 0x00, 0xFF};
    const auto ack = parseAck(datagram);
    ASSERT_TRUE(ack);
    EXPECT_EQ(static_cast<Status>(ack->header.status), Status::AccessDenied);
    EXPECT_EQ(statusName(static_cast<Status>(ack->header.status)), "ACCESS_DENIED");
    // Of the 13 bytes, 8 are header and 4 are announced, so the payload ends before the 0xFF.
    EXPECT_EQ(ack->payload.size(), 4u);
    // A status without a name still gives a printable text, so a caller need not check the code
    // first.
    EXPECT_EQ(statusName(static_cast<Status>(0x8123)), "UNKNOWN");
}

TEST(GvcpHeader, PendingAckCarriesTheTimeToWait) {
    const std::vector<uint8_t> datagram{0x00, 0x00, 0x00, 0x89, 0x00, 0x04,
                                        0x00, 0x09, 0x00, 0x00, 0x01, 0xF4};
    const auto ack = parseAck(datagram);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header.answer, command::PendingAck);
    // The time is in the last two of the four payload bytes: 0x01F4 is 500.
    EXPECT_EQ(parsePendingAck(ack->payload), 500);
    EXPECT_FALSE(parsePendingAck(ack->payload.first(3)));
}

TEST(GvcpHeader, AckHeaderWrittenFieldByField) {
    std::array<uint8_t, kHeaderSize> out{};
    // The length is written as given: 0x0204 announces 516 payload bytes although the buffer holds
    // just the header.
    ASSERT_TRUE(writeAckHeader(out, {0x8003, command::ReadMemAck, 0x0204, 0xBEEF}));
    EXPECT_EQ(out, (std::array<uint8_t, kHeaderSize>{0x80, 0x03, 0x00, 0x85, 0x02, 0x04, 0xBE, 0xEF}));
    EXPECT_FALSE(writeAckHeader(std::span(out).first(kHeaderSize - 1), {}));
}

struct AckCase {
    const char* name;
    std::vector<uint8_t> datagram;
    // Whether parseAck should yield a result at all; the contents are checked in the tests above.
    bool valid;
};

class AckParse : public testing::TestWithParam<AckCase> {};

TEST_P(AckParse, ChecksLengthAgainstWhatArrived) {
    const auto ack = parseAck(GetParam().datagram);
    EXPECT_EQ(ack.has_value(), GetParam().valid);
}

// Bytes 4 and 5 hold the length. Announcing 8 with 4 present is refused and not shortened to what
// arrived, while a bare header with length 0 is complete.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, AckParse,
    testing::Values(AckCase{"empty", {}, false}, AckCase{"header_only", {0, 0, 0, 0x81, 0, 0, 0, 1}, true},
                    AckCase{"short_header", {0, 0, 0, 0x81, 0, 0}, false},
                    AckCase{"length_beyond_datagram", {0, 0, 0, 0x81, 0, 8, 0, 1, 1, 2, 3, 4}, false},
                    AckCase{"length_matches", {0, 0, 0, 0x81, 0, 4, 0, 1, 1, 2, 3, 4}, true}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace wire::gvcp
