// Parsing of description URLs: schemes, "local" fields, zipped forms and the register-size rounding.
#include "description/description_url.h"

#include <gtest/gtest.h>

namespace client {
namespace {

// Runs tables of inputs through parseDescriptionUrl and roundUpToRegisterSize, which need neither
// a producer nor files. Each URL row states every parsed field, so fields that do not apply to a
// scheme are checked to stay zero or empty.
struct UrlCase {
    const char* url;
    const char* scheme;
    bool zipped;
    std::uint32_t address;
    std::uint64_t length;
    const char* fileName;
};

void PrintTo(const UrlCase& c, std::ostream* out) {
    *out << c.url;
}

class DescriptionUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DescriptionUrlTest, TakesTheUrlApart) {
    const UrlCase& expected = GetParam();
    const DescriptionUrl parsed = parseDescriptionUrl(expected.url);
    EXPECT_EQ(parsed.scheme, expected.scheme);
    EXPECT_EQ(parsed.zipped, expected.zipped);
    EXPECT_EQ(parsed.localAddress, expected.address);
    EXPECT_EQ(parsed.localLength, expected.length);
    EXPECT_EQ(parsed.fileName, expected.fileName);
}

// Numbers are hexadecimal with or without 0x, and ffffffffff, too large for 32 bits, ends at
// 0xFFFFFFFF instead of losing its high digits. The SchemaVersion query is cut off, while the
// question mark in "what?.xml" stays part of the name. "archive.ZIP.bak" counts as zipped although
// .zip is not its ending, and text without a colon is taken whole as the scheme.
INSTANTIATE_TEST_SUITE_P(
    Forms, DescriptionUrlTest,
    ::testing::Values(UrlCase{"local:cam.xml;10000;2A5F", "local", false, 0x10000, 0x2A5F, ""},
                      UrlCase{"Local:Cam.XML;0x10000;0x2a5f", "local", false, 0x10000, 0x2A5F, ""},
                      UrlCase{"LOCAL:cam.zip;8000;400?SchemaVersion=1.1.0", "local", true, 0x8000, 0x400, ""},
                      UrlCase{"local:cam.xml;ffffffffff;10", "local", false, 0xFFFFFFFF, 0x10, ""},
                      UrlCase{"local:cam.xml", "local", false, 0, 0, ""},
                      UrlCase{"File:Models/Cam_V2.XML", "file", false, 0, 0, "Models/Cam_V2.XML"},
                      UrlCase{"FILE:MyCam.zip?SchemaVersion=1.1.0", "file", true, 0, 0, "MyCam.zip"},
                      UrlCase{"file:what?.xml", "file", false, 0, 0, "what?.xml"},
                      UrlCase{"file:///cam.zip", "file", true, 0, 0, "///cam.zip"},
                      UrlCase{"http://example.invalid/cam.xml", "http", false, 0, 0, ""},
                      UrlCase{"no colon at all", "no colon at all", false, 0, 0, ""},
                      UrlCase{"ftp:archive.ZIP.bak", "ftp", true, 0, 0, ""}));

struct RoundCase {
    std::uint64_t length;
    std::uint64_t rounded;
};

class RoundUpTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundUpTest, RaisesToTheNextMultipleOfFour) {
    EXPECT_EQ(roundUpToRegisterSize(GetParam().length), GetParam().rounded);
}

// Multiples of four stay as they are and 0x1001 rises to 0x1004. UINT64_MAX has no multiple above
// it in 64 bits, so it is kept instead of wrapping round to 0.
INSTANTIATE_TEST_SUITE_P(Lengths, RoundUpTest,
                         ::testing::Values(RoundCase{0, 0}, RoundCase{1, 4}, RoundCase{4, 4},
                                           RoundCase{0x1001, 0x1004}, RoundCase{0x1003, 0x1004},
                                           RoundCase{0x1004, 0x1004}, RoundCase{UINT64_MAX, UINT64_MAX}));

} // namespace
} // namespace client
