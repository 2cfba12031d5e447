// IPv4 text in both directions, its bad input, and the socket address the kernel reads.
#include "net/endpoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace net {
namespace {

// Checks the text forms, the socket address conversion and the address predicates against values
// written out by hand. The parsing cases form a table that runs through one parameterized test:
// each text is parsed, and a valid one is also formatted back. An empty value means the text must
// be rejected. Byte order is checked against inet_pton() and the raw port bytes, so a mistake made
// the same way in both conversions cannot cancel itself out.
struct Ipv4Case {
    const char* text;
    std::optional<uint32_t> value;
    const char* formatted; // what formatIpv4 gives back, when it differs from the text
};

// gtest finds this by argument-dependent lookup and prints the text for a failing case instead of
// the struct's raw bytes.
[[maybe_unused]] void PrintTo(const Ipv4Case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Ipv4Text : public ::testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4Text, ParsesOnlyFourDecimalComponentsAndFormatsThemBack) {
    const Ipv4Case& c = GetParam();
    EXPECT_EQ(parseIpv4(c.text), c.value);
    if (c.value) {
        // Without a separate formatted text, the input itself must come back unchanged.
        EXPECT_EQ(formatIpv4(*c.value), c.formatted != nullptr ? c.formatted : c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Ipv4Text,
    ::testing::Values(Ipv4Case{"169.254.1.1", 0xA9FE0101, nullptr}, Ipv4Case{"0.0.0.0", 0, nullptr},
                      Ipv4Case{"255.255.255.255", 0xFFFFFFFF, nullptr},
                      Ipv4Case{"1.2.3.4", 0x01020304, nullptr},
                      // A leading zero is decimal, never octal.
                      Ipv4Case{"010.001.000.009", 0x0A010009, "10.1.0.9"}, Ipv4Case{"256.1.1.1", {}, nullptr},
                      Ipv4Case{"1.2.3.256", {}, nullptr}, Ipv4Case{"1.2.3", {}, nullptr},
                      Ipv4Case{"1.2.3.4.5", {}, nullptr}, Ipv4Case{"1.2.3.4 ", {}, nullptr},
                      Ipv4Case{" 1.2.3.4", {}, nullptr}, Ipv4Case{"+1.2.3.4", {}, nullptr},
                      Ipv4Case{"-1.2.3.4", {}, nullptr}, Ipv4Case{"0x7f.0.0.1", {}, nullptr},
                      Ipv4Case{"a.b.c.d", {}, nullptr}, Ipv4Case{"1..2.3", {}, nullptr},
                      Ipv4Case{"1.2.3.", {}, nullptr}, Ipv4Case{"1234.1.1.1", {}, nullptr},
                      Ipv4Case{"0001.1.1.1", {}, nullptr}, Ipv4Case{"127.1", {}, nullptr},
                      Ipv4Case{"", {}, nullptr}));

TEST(Ipv4Text, TextIsReadToItsEndOnly) {
    const std::string_view withinLonger = std::string_view("10.0.0.1XYZ").substr(0, 8);
    EXPECT_EQ(parseIpv4(withinLonger), 0x0A000001U) << "a view stops where it ends, not at a NUL";
}

TEST(EndpointText, AddressThenPort) {
    EXPECT_EQ(formatEndpoint({0xA9FE0102, 3956}), "169.254.1.2:3956");
    EXPECT_EQ(formatEndpoint({0, 0}), "0.0.0.0:0");
}

TEST(EndpointSockaddr, IsInNetworkOrderAndRoundTrips) {
    const Endpoint endpoint{0xA9FE0102, 3956};
    const sockaddr_in address = toSockaddr(endpoint);
    EXPECT_EQ(address.sin_family, AF_INET);
    in_addr expected{};
    ASSERT_EQ(::inet_pton(AF_INET, "169.254.1.2", &expected), 1);
    EXPECT_EQ(address.sin_addr.s_addr, expected.s_addr);
    const auto* port = reinterpret_cast<const uint8_t*>(&address.sin_port);
    // 3956 is 0x0F74, and network order puts the high byte first.
    EXPECT_EQ(port[0], 0x0F);
    EXPECT_EQ(port[1], 0x74);
    EXPECT_EQ(fromSockaddr(address), endpoint);
}

TEST(AddressClasses, MulticastAndSubnets) {
    EXPECT_TRUE(isMulticast(0xE0000501));
    EXPECT_TRUE(isMulticast(0xEFFFFFFF));
    EXPECT_FALSE(isMulticast(0xDFFFFFFF));
    EXPECT_FALSE(isMulticast(0xF0000000));
    // Under a 16-bit mask both sides reduce to 0xA9FE0000; in the next line the second becomes
    // 0xA9FF0000.
    EXPECT_TRUE(sameSubnet(0xA9FE0101, 0xA9FEFF02, 0xFFFF0000));
    EXPECT_FALSE(sameSubnet(0xA9FE0101, 0xA9FF0101, 0xFFFF0000));
}

} // namespace
} // namespace net
