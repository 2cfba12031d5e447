// Integer representations: text the tree shows and the editors accept, both ways.
#include "view/integer_text.h"

#include <gtest/gtest.h>

namespace explorer::detail {
namespace {

// Checks the integer formatter and parser against two tables. Rows of the first table run both
// ways: the value must give exactly the text, and the text must give the value back. Rows of the
// second are only parsed, since they hold refused input or accepted spellings that differ from
// what the formatter writes. An empty optional stands for refused text.
struct Shown {
    int64_t value;
    GenApi::ERepresentation representation;
    const char* text;
};

class IntegerTextShown : public ::testing::TestWithParam<Shown> {};

TEST_P(IntegerTextShown, FormatsAndParsesBack) {
    const Shown& c = GetParam();
    EXPECT_EQ(formatInteger(c.value, c.representation).toStdString(), c.text);
    EXPECT_EQ(parseInteger(QString::fromLatin1(c.text), c.representation), c.value);
}

// 0xA9FE0102 splits into the bytes A9, FE, 01 and 02, hence 169.254.1.2. The MAC case starts with
// a zero byte, which must still be written as "00".
INSTANTIATE_TEST_SUITE_P(Representations, IntegerTextShown,
                         ::testing::Values(Shown{-42, GenApi::Linear, "-42"},
                                           Shown{INT64_MAX, GenApi::PureNumber, "9223372036854775807"},
                                           Shown{0x1A2B, GenApi::HexNumber, "0x1A2B"},
                                           Shown{0xA9FE0102, GenApi::IPV4Address, "169.254.1.2"},
                                           Shown{0, GenApi::IPV4Address, "0.0.0.0"},
                                           Shown{0x000CDF010203, GenApi::MACAddress, "00:0C:DF:01:02:03"},
                                           Shown{0xFFFFFFFFFFFF, GenApi::MACAddress, "FF:FF:FF:FF:FF:FF"}));

struct Typed {
    const char* text;
    GenApi::ERepresentation representation;
    std::optional<int64_t> value;
};

class IntegerTextTyped : public ::testing::TestWithParam<Typed> {};

TEST_P(IntegerTextTyped, AcceptsOnlyValuesOfTheRepresentation) {
    const Typed& c = GetParam();
    EXPECT_EQ(parseInteger(QString::fromLatin1(c.text), c.representation), c.value) << c.text;
}

// The refused texts each break one rule: a prefix without digits, a part above 255, a negative or
// empty part, too few parts, or a group of three digits. Lower case, a missing 0x, outer spaces
// and hyphens between MAC bytes are accepted.
INSTANTIATE_TEST_SUITE_P(
    Input, IntegerTextTyped,
    ::testing::Values(Typed{"1a2b", GenApi::HexNumber, 0x1A2B}, Typed{"0x", GenApi::HexNumber, std::nullopt},
                      Typed{"0xG1", GenApi::HexNumber, std::nullopt}, Typed{" 12 ", GenApi::Linear, 12},
                      Typed{"12px", GenApi::Linear, std::nullopt}, Typed{"", GenApi::Linear, std::nullopt},
                      Typed{"169.254.1", GenApi::IPV4Address, std::nullopt},
                      Typed{"169.254.1.256", GenApi::IPV4Address, std::nullopt},
                      Typed{"169.254.1.-1", GenApi::IPV4Address, std::nullopt},
                      Typed{"169.254..2", GenApi::IPV4Address, std::nullopt},
                      Typed{"00-0c-df-01-02-03", GenApi::MACAddress, 0x000CDF010203},
                      Typed{"00:0C:DF:01:02", GenApi::MACAddress, std::nullopt},
                      Typed{"00:0C:DF:01:02:123", GenApi::MACAddress, std::nullopt}));

} // namespace
} // namespace explorer::detail
