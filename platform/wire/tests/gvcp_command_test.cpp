// GVCP command payloads and the DISCOVERY acknowledge: the bytes of each, and what the parsers refuse.
#include "wire/byte_io.h"
#include "wire/discovery_ack.h"
#include "wire/gvcp_command.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace wire::gvcp {
namespace {

// Builder tests compare whole datagrams with literal big-endian bytes, while parser tests start at
// the payload, without the eight-byte header; the first FORCEIP test joins the two directions.
// This helper copies just the first `size` bytes of the fixed 576-byte buffer, so the unused tail
// stays out of comparisons and a command that did not fit gives an empty vector. The copy owns its
// bytes and outlives the temporary CommandBuffer passed in, which a view() span would not.
std::vector<uint8_t> bytesOf(const CommandBuffer& c) {
    return {c.bytes.begin(), c.bytes.begin() + c.size};
}

TEST(GvcpCommand, ReadRegCarriesHeaderAndAddresses) {
    const uint32_t addresses[] = {0x0A00, 0x0934};
    const auto bytes = bytesOf(makeReadReg(0x1234, addresses));
    // The length field counts the payload alone: two 4-byte addresses make 0x0008, although the
    // datagram has 16 bytes.
    const std::vector<uint8_t> expected{0x42, 0x01, 0x00, 0x80, 0x00, 0x08, 0x12, 0x34,
                                        0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x09, 0x34};
    EXPECT_EQ(bytes, expected);
}

TEST(GvcpCommand, WriteRegPairsAddressesWithValues) {
    const uint32_t addresses[] = {0x0A00};
    const uint32_t values[] = {2};
    const auto bytes = bytesOf(makeWriteReg(7, addresses, values));
    // One pair is 4 + 4 bytes, hence length 8; the value follows its own address directly.
    const std::vector<uint8_t> expected{0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x00, 0x07,
                                        0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(bytes, expected);
}

TEST(GvcpCommand, ReadMemAsksForCount) {
    const auto bytes = bytesOf(makeReadMem(1, 0x200, 512));
    // The count is 16 bits wide and sits behind two zero bytes, so 512 appears as 0x02, 0x00 at
    // the very end.
    const std::vector<uint8_t> expected{0x42, 0x01, 0x00, 0x84, 0x00, 0x08, 0x00, 0x01,
                                        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00};
    EXPECT_EQ(bytes, expected);
}

TEST(GvcpCommand, PacketResendStandardAndExtendedIds) {
    const auto standard = bytesOf(makePacketResend(3, 1, 0xBEEF, 5, 9, false));
    // Flags are 0 because a resend asks for no acknowledge. Length 0x0C is channel 2, block id 2
    // and two packet ids of 4 bytes each.
    const std::vector<uint8_t> expectedStandard{0x42, 0x00, 0x00, 0x40, 0x00, 0x0C, 0x00, 0x03, 0x00, 0x01,
                                                0xBE, 0xEF, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x09};
    EXPECT_EQ(standard, expectedStandard);
    const auto extended = bytesOf(makePacketResend(3, 0, 0x0102030405060708ull, 5, 9, true));
    // Extended payload: 2 + 2 + 4 + 4 + 8 = 20 bytes. This must be an ASSERT, since the lines
    // below index into the vector.
    ASSERT_EQ(extended.size(), 8u + 20u);
    EXPECT_EQ(extended[1], flag::ExtendedId);
    // Offsets here include the header: payload byte 4 is datagram byte 12. The 64-bit block id
    // comes last, at payload byte 12, not before the packet ids as in the standard layout.
    EXPECT_EQ(loadBe32(&extended[12]), 5u);
    EXPECT_EQ(loadBe32(&extended[16]), 9u);
    EXPECT_EQ(loadBe64(&extended[20]), 0x0102030405060708ull);
}

TEST(GvcpCommand, WriteMemTooLargeForOneMessageIsRefused) {
    // Header 8 + address 4 + data 1024 = 1036 bytes, more than the 576 of CommandBuffer;
    // finishCommand() then reports size 0 instead of a cut-off command.
    const std::vector<uint8_t> data(1024, 0xAB);
    EXPECT_EQ(makeWriteMem(1, 0, data).size, 0u);
}

TEST(GvcpCommand, DiscoveryIsTheHeaderAloneWithOrWithoutBroadcastAck) {
    EXPECT_EQ(bytesOf(makeDiscovery(0x1234)),
              (std::vector<uint8_t>{0x42, 0x01, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34}));
    // 0x11 is AckRequired (0x01) combined with AllowBroadcastAck (0x10).
    EXPECT_EQ(bytesOf(makeDiscovery(0xFFFF, true)),
              (std::vector<uint8_t>{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST(GvcpCommand, WriteMemPutsTheDataAfterTheAddress) {
    // The 13 elements without an initializer are zero, and the whole array is sent: length 0x14 is
    // 4 address bytes plus 16 data bytes.
    const uint8_t name[16] = {'c', 'a', 'm'};
    const std::vector<uint8_t> expected{0x42, 0x01, 0x00, 0x86, 0x00, 0x14, 0x00, 0x09, 0x00, 0x00,
                                        0x00, 0xE8, 'c',  'a',  'm',  0,    0,    0,    0,    0,
                                        0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(bytesOf(makeWriteMem(9, 0xE8, name)), expected);
}

TEST(GvcpCommand, ForceIpCarriesEachFieldInTheLowBytesOfItsSlot) {
    // Addresses are integers with the first octet on top: 0xA9FE0105 is 169.254.1.5.
    const ForceIpCommand force{{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54}, 0xA9FE0105, 0xFFFF0000, 0xA9FE0001};
    // Header (flags 0x11, FORCEIP_CMD, 56 payload bytes, id 7), then four 16-byte slots of the payload: MAC
    // in bytes 2-7 of the first, address, mask and gateway in the last four bytes of the others.
    const std::vector<uint8_t> expected{
        0x42, 0x11, 0x00, 0x04, 0x00, 0x38, 0x00, 0x07,                         // header
        0x00, 0x00, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54,                         // MAC
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0xA9, 0xFE, 0x01, 0x05,                                                 // address
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0xFF, 0xFF, 0x00, 0x00,                                                 // mask
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0xA9, 0xFE, 0x00, 0x01};                                                // gateway
    const auto bytes = bytesOf(makeForceIp(7, force, true));
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytesOf(makeForceIp(7, force))[1], flag::AckRequired)
        << "broadcast acknowledge only when asked";
    // What the builder writes, the device's parser reads back.
    const auto parsed = parseForceIp(std::span<const uint8_t>(bytes).subspan(kHeaderSize));
    // The header was stripped before parsing because parseForceIp() counts from the payload: the
    // address at payload byte 20 is datagram byte 28.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mac, force.mac);
    EXPECT_EQ(parsed->address, force.address);
    EXPECT_EQ(parsed->mask, force.mask);
    EXPECT_EQ(parsed->gateway, force.gateway);
}

TEST(GvcpCommand, ForceIpFieldsSitAtTheirOffsets) {
    // Filled by hand rather than by makeForceIp(), so an offset mistake shared by builder and
    // parser would still show.
    std::vector<uint8_t> payload(56, 0);
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(mac, mac + 6, payload.begin() + 2);
    payload[20] = 169, payload[21] = 254, payload[22] = 1, payload[23] = 2;
    payload[36] = 255, payload[37] = 255;
    // Byte 54 keeps its zero, which makes the gateway 169.254.0.1.
    payload[52] = 169, payload[53] = 254, payload[55] = 1;
    const auto f = parseForceIp(payload);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->mac[5], 0x55);
    EXPECT_EQ(f->address, 0xA9FE0102u);
    EXPECT_EQ(f->mask, 0xFFFF0000u);
    EXPECT_EQ(f->gateway, 0xA9FE0001u);
    // With 55 bytes the gateway, bytes 52 to 55, would lack its last byte.
    EXPECT_FALSE(parseForceIp(std::span<const uint8_t>(payload).first(55)));
}

TEST(GvcpCommand, PacketResendInBothIdModes) {
    // The last packet word is 0xFF000009; masking with 0x00FFFFFF leaves 9.
    const std::vector<uint8_t> legacy{0, 1, 0x12, 0x34, 0, 0, 0, 5, 0xFF, 0, 0, 9};
    const auto r = parsePacketResend(legacy, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->streamChannel, 1);
    EXPECT_EQ(r->blockId, 0x1234u);
    EXPECT_EQ(r->firstPacket, 5u);
    EXPECT_EQ(r->lastPacket, 9u); // the reserved top byte is ignored
    const std::vector<uint8_t> extended{0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2};
    const auto e = parsePacketResend(extended, true);
    ASSERT_TRUE(e);
    // Bytes 12 to 19 hold the words 1 and 2, so the id exceeds 32 bits and a truncated read would
    // fail here.
    EXPECT_EQ(e->blockId, 0x100000002ULL);
    // The same 12 bytes are enough for standard ids but short of the 20 that extended ids need.
    EXPECT_FALSE(parsePacketResend(legacy, true));
}

TEST(DiscoveryAck, FieldsComeFromTheirBootstrapOffsets) {
    std::vector<uint8_t> payload(discovery::kPayloadSize, 0);
    storeBe16(&payload[0], 2);
    // The MAC is split: its first two bytes at offset 10, the other four at 12.
    storeBe16(&payload[10], 0x0011);
    storeBe32(&payload[12], 0x22334455);
    storeBe32(&payload[0x24], 0x7F020001);
    storeBe32(&payload[0x34], 0xFF000000);
    // Copies no terminator; the zero-filled payload supplies the NUL after each text.
    const auto put = [&](size_t at, const char* text) {
        std::copy(text, text + strlen(text), payload.begin() + at);
    };
    put(0x48, "Vendor");
    put(0x68, "Model");
    put(0x88, "1.0");
    put(0xD8, "SER123");
    put(0xE8, "left");
    const auto d = parseDiscoveryAck(payload);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->versionMajor, 2);
    EXPECT_EQ(d->mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(d->ipAddress, 0x7F020001u);
    EXPECT_EQ(d->subnetMask, 0xFF000000u);
    EXPECT_EQ(d->vendor, "Vendor");
    EXPECT_EQ(d->model, "Model");
    EXPECT_EQ(d->version, "1.0");
    EXPECT_EQ(d->serial, "SER123");
    EXPECT_EQ(d->userName, "left");
}

TEST(DiscoveryAck, FullWidthTextWithoutNulStaysInsideItsField) {
    // No NUL anywhere, so only the field width can end a text: vendor spans 0x48 to 0x68, 32
    // bytes, and serial 0xD8 to 0xE8, 16 bytes.
    std::vector<uint8_t> payload(discovery::kPayloadSize, 'x');
    const auto d = parseDiscoveryAck(payload);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->vendor.size(), 32u);
    EXPECT_EQ(d->serial.size(), 16u);
}

TEST(DiscoveryAck, TruncatedPayloadIsRejected) {
    // One byte below the size accepted in the tests above, which pins the exact limit.
    std::vector<uint8_t> payload(discovery::kPayloadSize - 1, 0);
    EXPECT_FALSE(parseDiscoveryAck(payload));
}

} // namespace
} // namespace wire::gvcp
