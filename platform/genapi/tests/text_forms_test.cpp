// Text forms of values (ToString/FromString), as configuration files store and restore them.
#include "support/fixtures.h"
#include "support/memory_port.h"

#include <GenApi/GenApi.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace GenApi;

struct TextForm {
    const char* representation;
    int64_t value;
    const char* text;
    const char* alsoAccepted; // another spelling FromString takes for the same value
};

void PrintTo(const TextForm& testCase, std::ostream* out) {
    *out << testCase.representation << " " << testCase.text;
}

class IntegerTextForm : public ::testing::TestWithParam<TextForm> {};

TEST_P(IntegerTextForm, RoundTripsThroughItsRepresentation) {
    CNodeMapRef map;
    map._LoadXMLFromString(genapi_test::description(std::string("<Integer Name=\"Value\"><Value>0</Value>"
                                                                "<Representation>") +
                                                    GetParam().representation + "</Representation></Integer>")
                               .c_str());
    CIntegerPtr value = map._GetNode("Value");
    value->SetValue(GetParam().value);
    EXPECT_STREQ(value->ToString().c_str(), GetParam().text);
    value->SetValue(0);
    value->FromString(GetParam().text);
    EXPECT_EQ(value->GetValue(), GetParam().value);
    value->SetValue(0);
    value->FromString(GetParam().alsoAccepted);
    EXPECT_EQ(value->GetValue(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Representations, IntegerTextForm,
    ::testing::Values(TextForm{"PureNumber", -42, "-42", "-42"}, TextForm{"Linear", 640, "640", "0x280"},
                      TextForm{"HexNumber", 0xBEEF, "0xBEEF", "48879"},
                      TextForm{"IPV4Address", 0xA9FE0102, "169.254.1.2", "2851995906"},
                      TextForm{"MACAddress", 0x0011223344AB, "00:11:22:33:44:AB", "00-11-22-33-44-ab"}),
    [](const auto& testCase) { return std::string(testCase.param.representation); });

TEST(TextForms, FloatTextIsTheShortestThatReadsBackExactly) {
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description("<Float Name=\"Value\"><Value>0</Value></Float>").c_str());
    CFloatPtr value = map._GetNode("Value");
    for (const double sample : {0.1, 1.0 / 3.0, 12500.0, -2.5e-7}) {
        value->SetValue(sample);
        const GenICam::gcstring text = value->ToString();
        value->SetValue(0);
        value->FromString(text);
        EXPECT_EQ(value->GetValue(), sample) << text;
    }
    EXPECT_STREQ((value->SetValue(12500.0), value->ToString()).c_str(), "12500");
}

TEST(TextForms, MalformedTextsAreInvalidArguments) {
    CNodeMapRef map;
    map._LoadXMLFromString(genapi_test::description("<Integer Name=\"I\"><Value>5</Value></Integer>\n"
                                                    "<Float Name=\"F\"><Value>5</Value></Float>\n"
                                                    "<Boolean Name=\"B\"><Value>0</Value></Boolean>")
                               .c_str());
    for (const char* text : {"", "12abc", "1.2.3", "256.1.1.1", "0x"})
        EXPECT_THROW(CIntegerPtr(map._GetNode("I"))->FromString(text), GenICam::InvalidArgumentException)
            << text;
    EXPECT_THROW(CFloatPtr(map._GetNode("F"))->FromString("fast"), GenICam::InvalidArgumentException);
    EXPECT_THROW(CBooleanPtr(map._GetNode("B"))->FromString("maybe"), GenICam::InvalidArgumentException);
    EXPECT_EQ(CIntegerPtr(map._GetNode("I"))->GetValue(), 5);
}

// A register whose length the device decides (pLength): its text shows at most the first 256 bytes,
// marked as cut, while Get still gives every byte; a length beyond 1 MiB is refused.
struct RegisterTextCase {
    int64_t length;
    bool cut;
};

void PrintTo(const RegisterTextCase& testCase, std::ostream* out) {
    *out << testCase.length << " bytes";
}

class DeviceSizedRegister : public ::testing::TestWithParam<RegisterTextCase> {
protected:
    static constexpr int64_t kShownBytes = 256;
    static constexpr int64_t kLongest = int64_t{1} << 20;
    static constexpr int64_t kData = 0x100;

    void SetUp() override {
        map_._LoadXMLFromString(
            genapi_test::description(
                "<IntReg Name=\"BlobLength\"><Address>0</Address><Length>4</Length>"
                "<AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>"
                "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n"
                "<Register Name=\"Blob\"><Address>0x100</Address><pLength>BlobLength</pLength>"
                "<AccessMode>RO</AccessMode><pPort>Device</pPort></Register>")
                .c_str());
        ASSERT_TRUE(map_._Connect(&port_, "Device"));
        for (int64_t i = 0; i < kLongest + 1; ++i)
            *port_.bytes(kData + i) = static_cast<uint8_t>(i * 7);
        port_.store32be(0, static_cast<uint32_t>(GetParam().length));
    }

    CNodeMapRef map_;
    genapi_test::MemoryPort port_{static_cast<std::size_t>(kData + kLongest + 1)};
};

TEST_P(DeviceSizedRegister, TextIsABoundedPrefixAndGetGivesEveryByte) {
    const int64_t length = GetParam().length;
    CRegisterPtr blob = map_._GetNode("Blob");
    const std::string text = CValuePtr(map_._GetNode("Blob"))->ToString().c_str();
    const int64_t shown = std::min(length, kShownBytes);
    std::string expected;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int64_t i = 0; i < shown; ++i) {
        const auto byte = static_cast<uint8_t>(i * 7);
        expected += kDigits[byte >> 4];
        expected += kDigits[byte & 0xF];
    }
    if (GetParam().cut)
        expected += "...";
    EXPECT_EQ(text, expected);

    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    blob->Get(bytes.data(), length);
    EXPECT_EQ(bytes.back(), static_cast<uint8_t>((length - 1) * 7)) << "the last byte";
}

INSTANTIATE_TEST_SUITE_P(Lengths, DeviceSizedRegister,
                         ::testing::Values(RegisterTextCase{1, false}, RegisterTextCase{255, false},
                                           RegisterTextCase{256, false}, RegisterTextCase{257, true},
                                           RegisterTextCase{int64_t{1} << 20, true}),
                         [](const auto& testCase) {
                             return "Bytes" + std::to_string(testCase.param.length);
                         });

TEST(DeviceSizedRegisterLimit, LengthBeyondOneMebibyteIsOutOfRange) {
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description("<Register Name=\"Blob\"><Address>0</Address><pLength>BlobLength</pLength>"
                                 "<AccessMode>RO</AccessMode><pPort>Device</pPort></Register>\n"
                                 "<Integer Name=\"BlobLength\"><Value>1048577</Value></Integer>")
            .c_str());
    genapi_test::MemoryPort port(16);
    ASSERT_TRUE(map._Connect(&port, "Device"));
    EXPECT_THROW(CValuePtr(map._GetNode("Blob"))->ToString(), GenICam::OutOfRangeException);
    CIntegerPtr(map._GetNode("BlobLength"))->SetValue(1048576);
    EXPECT_THROW(CValuePtr(map._GetNode("Blob"))->ToString(), GenICam::AccessException)
        << "within the bound the read reaches the port, which is too small";
    EXPECT_EQ(port.reads, 1);
}

} // namespace
