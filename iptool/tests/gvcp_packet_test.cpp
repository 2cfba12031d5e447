// Byte layouts of the commands and of the replies as parsed, plus the address and MAC text forms.
#include "gvcp/gvcp_packet.h"
#include "wire/byte_io.h"

#include <gtest/gtest.h>
#include <vector>

namespace wendal::gvcp {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes bytesOf(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

TEST(GvcpCommandLayout, DiscoveryIsTheHeaderAlone) {
    EXPECT_EQ(bytesOf(buildDiscoveryCmd(0x1234)), (Bytes{0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x12, 0x34}));
}

TEST(GvcpCommandLayout, ForceIpPlacesMacAndAddressesAndZeroesTheRest) {
    const MacAddress mac{0x00, 0x11, 0x1C, 0xAB, 0xCD, 0xEF};
    const auto cmd = buildForceIpCmd(7, mac, 0xA9FE0105, 0xFFFF0000, 0xA9FE0001);
    Bytes expected(64, 0);
    const Bytes header{0x42, 0x11, 0x00, 0x04, 0x00, 0x38, 0x00, 0x07};
    std::copy(header.begin(), header.end(), expected.begin());
    std::copy(mac.begin(), mac.end(), expected.begin() + 10);
    const Bytes ip{0xA9, 0xFE, 0x01, 0x05}, mask{0xFF, 0xFF, 0x00, 0x00}, gateway{0xA9, 0xFE, 0x00, 0x01};
    std::copy(ip.begin(), ip.end(), expected.begin() + 28);
    std::copy(mask.begin(), mask.end(), expected.begin() + 44);
    std::copy(gateway.begin(), gateway.end(), expected.begin() + 60);
    EXPECT_EQ(bytesOf(cmd), expected);
}

TEST(GvcpCommandLayout, WriteRegCarriesOneRegister) {
    EXPECT_EQ(bytesOf(buildWriteRegCmd(0xFFFF, 0x0A00, 2)),
              (Bytes{0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,
                     0x02}));
}

TEST(GvcpCommandLayout, WriteMemCarriesTheNameAtE8PaddedWithZeros) {
    UserNameBytes name{};
    name[0] = 'c';
    name[1] = 'a';
    name[2] = 'm';
    Bytes expected{0x42, 0x01, 0x00, 0x86, 0x00, 0x14, 0x00, 0x09, 0x00, 0x00, 0x00, 0xE8, 'c', 'a', 'm'};
    expected.resize(28, 0);
    EXPECT_EQ(bytesOf(buildWriteMemCmd(9, name)), expected);
}

// A DISCOVERY_ACK slot with the fields the tool reads.
ReplySlot makeReply() {
    ReplySlot slot{};
    wire::storeBe16(slot, 2, kDiscoveryAck);
    const MacAddress mac{0x00, 0x0C, 0xDF, 0x01, 0x02, 0x03};
    std::copy(mac.begin(), mac.end(), slot.begin() + 18);
    slot[31] = 0x06; // DHCP and LLA
    wire::storeBe32(slot, 44, 0xA9FE0114);
    wire::storeBe32(slot, 60, 0xFFFFFF00);
    wire::storeBe32(slot, 76, 0xA9FE0101);
    return slot;
}

TEST(DiscoveryReplyParse, ReadsEveryFieldAtItsOffset) {
    ReplySlot slot = makeReply();
    const std::string vendor = "Maker";
    const std::string model = "Model-7";
    const std::string name = "left-door";
    std::copy(vendor.begin(), vendor.end(), slot.begin() + 80);
    std::copy(model.begin(), model.end(), slot.begin() + 112);
    std::copy(name.begin(), name.end(), slot.begin() + 240);
    const DiscoveryReply reply = parseDiscoveryReply(slot);
    EXPECT_EQ(formatMac(reply.mac), "000CDF010203");
    EXPECT_EQ(reply.ipConfig, 0x06);
    EXPECT_EQ(reply.ip, 0xA9FE0114U);
    EXPECT_EQ(reply.mask, 0xFFFFFF00U);
    EXPECT_EQ(reply.gateway, 0xA9FE0101U);
    EXPECT_EQ(reply.vendor, vendor);
    EXPECT_EQ(reply.model, model);
    EXPECT_EQ(reply.userName, name);
}

TEST(DiscoveryReplyParse, TextsWithoutTerminatorStopAtTheirField) {
    ReplySlot slot = makeReply();
    std::fill(slot.begin() + 80, slot.begin() + 144, 'V'); // vendor and model both full, no NUL
    std::fill(slot.begin() + 112, slot.begin() + 144, 'M');
    std::fill(slot.begin() + 240, slot.end(), 'U'); // the user name runs to the end of the slot
    const DiscoveryReply reply = parseDiscoveryReply(slot);
    EXPECT_EQ(reply.vendor, std::string(32, 'V'));
    EXPECT_EQ(reply.model, std::string(32, 'M'));
    EXPECT_EQ(reply.userName, std::string(16, 'U'));
}

struct ReplyHeaderCase {
    std::array<std::uint8_t, 4> head;
    bool valid;
};

[[maybe_unused]] void PrintTo(const ReplyHeaderCase& c, std::ostream* os) {
    *os << std::hex << int(c.head[0]) << " " << int(c.head[1]) << " " << int(c.head[2]) << " "
        << int(c.head[3]);
}

class DiscoveryReplyHeader : public ::testing::TestWithParam<ReplyHeaderCase> {};

TEST_P(DiscoveryReplyHeader, OnlyStatusZeroAndDiscoveryAckCount) {
    ReplySlot slot{};
    std::copy(GetParam().head.begin(), GetParam().head.end(), slot.begin());
    EXPECT_EQ(isDiscoveryReply(slot), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Heads, DiscoveryReplyHeader,
                         ::testing::Values(ReplyHeaderCase{{0x00, 0x00, 0x00, 0x03}, true},
                                           ReplyHeaderCase{{0x80, 0x06, 0x00, 0x03}, false},
                                           ReplyHeaderCase{{0x00, 0x00, 0x00, 0x83}, false},
                                           ReplyHeaderCase{{0x42, 0x11, 0x00, 0x02}, false},
                                           ReplyHeaderCase{{0x00, 0x00, 0x00, 0x00}, false}));

TEST(WriteAckParse, ShortDatagramReadsMissingWordsAsZero) {
    const std::vector<std::uint8_t> shortAck{0x80, 0x06, 0x00, 0x83, 0x00};
    const WriteAck ack = parseWriteAck(shortAck);
    EXPECT_EQ(ack.status, 0x8006);
    EXPECT_EQ(ack.ackCode, 0x0083);
    EXPECT_EQ(ack.ackId, 0);
    EXPECT_EQ(ack.firstPayloadWord, 0U);
}

struct Ipv4Case {
    const char* text;
    std::optional<Ipv4> value;
};

[[maybe_unused]] void PrintTo(const Ipv4Case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Ipv4Text : public ::testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4Text, ParsesOnlyStrictDottedQuads) {
    EXPECT_EQ(parseIpv4(GetParam().text), GetParam().value);
    if (GetParam().value) {
        EXPECT_EQ(formatIpv4(*GetParam().value), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Ipv4Text,
                         ::testing::Values(Ipv4Case{"169.254.1.1", 0xA9FE0101}, Ipv4Case{"0.0.0.0", 0},
                                           Ipv4Case{"255.255.255.255", 0xFFFFFFFF}, Ipv4Case{"256.1.1.1", {}},
                                           Ipv4Case{"1.2.3", {}}, Ipv4Case{"1.2.3.4.5", {}},
                                           Ipv4Case{"1.2.3.4 ", {}}, Ipv4Case{"a.b.c.d", {}},
                                           Ipv4Case{"1..2.3", {}}, Ipv4Case{"1234.1.1.1", {}},
                                           Ipv4Case{"", {}}));

struct MacCase {
    const char* text;
    bool valid;
    const char* formatted;
};

[[maybe_unused]] void PrintTo(const MacCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class MacText : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacText, TwelveHexDigitsFirstByteFirst) {
    const auto mac = parseMac(GetParam().text);
    ASSERT_EQ(mac.has_value(), GetParam().valid);
    if (mac) {
        EXPECT_EQ(formatMac(*mac), GetParam().formatted);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, MacText,
                         ::testing::Values(MacCase{"000C1DAB0F7E", true, "000C1DAB0F7E"},
                                           MacCase{"000c1dab0f7e", true, "000C1DAB0F7E"},
                                           MacCase{"000C1DAB0F7", false, ""},
                                           MacCase{"000C1DAB0F7E0", false, ""},
                                           MacCase{"00:0C:1D:AB:0F", false, ""},
                                           MacCase{"000C1DAB0F7G", false, ""}, MacCase{"", false, ""}));

} // namespace
} // namespace wendal::gvcp
