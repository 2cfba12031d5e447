// MAC address text: every spelling a person types reads as the same address, nothing else reads at all.
// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>
#include <wire/mac_address.h>

namespace wire {
namespace {

// Each row pairs a spelling with the text canonicalMac must return, where std::nullopt means it
// must be refused; a separate test ties formatMac and parseMac to the same six bytes.
struct Spelling {
    const char* text;
    std::optional<std::string> canonical;
};

void PrintTo(const Spelling& s, std::ostream* out) {
    *out << '"' << s.text << '"';
}

class MacSpelling : public testing::TestWithParam<Spelling> {};

TEST_P(MacSpelling, ReadsAsItsCanonicalForm) {
    EXPECT_EQ(canonicalMac(GetParam().text), GetParam().canonical);
}

// Lengths 11 and 13 bracket the valid 12, and G is the first letter past the hex digits.
// 0x02C0FFEE00 is 12 characters long, so a length check alone would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacSpelling,
    testing::Values(Spelling{"02C0FFEE00AB", "02C0FFEE00AB"}, Spelling{"02c0ffee00ab", "02C0FFEE00AB"},
                    Spelling{"02:c0:FF:ee:00:Ab", "02C0FFEE00AB"},
                    Spelling{"02-C0-FF-EE-00-AB", "02C0FFEE00AB"}, Spelling{"", std::nullopt},
                    Spelling{"02C0FFEE00A", std::nullopt}, Spelling{"02C0FFEE00AB0", std::nullopt},
                    Spelling{"02C0FFEE00AG", std::nullopt}, Spelling{"02 C0 FF EE 00 AB", std::nullopt},
                    Spelling{"0x02C0FFEE00", std::nullopt}));

TEST(MacAddress, BytesAndTextRoundTrip) {
    // The bytes 0x00, 0x0A and 0x01 catch a formatter that drops leading zeros.
    const MacAddress mac{0x00, 0x0A, 0xB0, 0xFF, 0x10, 0x01};
    EXPECT_EQ(formatMac(mac), "000AB0FF1001");
    EXPECT_EQ(parseMac("000ab0ff1001"), mac);
}

} // namespace
} // namespace wire
