// The typed producer calls: error names from the producer's table, text ends, byte order and size bounds.
#include "client/producer_calls.h"
#include "support/scripted_producer.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace client {
namespace {

using testing::ScriptedProducer;

struct NameCase {
    GcError code;
    const char* name;
};

class ErrorNameTest : public ::testing::TestWithParam<NameCase> {};

// EXPECT_STREQ compares the characters, so an unknown code has to give an empty string; a null
// pointer would not match.
TEST_P(ErrorNameTest, NamesEveryCodeOfTheTable) {
    EXPECT_STREQ(errorName(GetParam().code), GetParam().name);
}

// Codes 1 and -12 lie just outside the two ends of the table. INT32_MIN has no positive
// counterpart in 32 bits, so a lookup that negates the code must check the range first.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorNameTest,
    ::testing::Values(NameCase{0, "GC_ERR_SUCCESS"}, NameCase{-1, "GC_ERR_INVALID_BUFFER_SIZE"},
                      NameCase{-2, "GC_ERR_INVALID_HANDLE"}, NameCase{-3, "GC_ERR_INVALID_ID"},
                      NameCase{-4, "GC_ERR_ACCESS_DENIED"}, NameCase{-5, "GC_ERR_NO_DATA"},
                      NameCase{-6, "GC_ERR_ERROR"}, NameCase{-7, "GC_ERR_INVALID_PARAMETER"},
                      NameCase{-8, "GC_ERR_TIMEOUT"}, NameCase{-9, "GC_ERR_INVALID_FILENAME"},
                      NameCase{-10, "GC_ERR_INVALID_ADDRESS"}, NameCase{-11, "GC_ERR_FILE_IO"},
                      NameCase{-12, ""}, NameCase{1, ""}, NameCase{-1001, ""}, NameCase{INT32_MIN, ""}));

TEST(ProducerCalls, RegistersAreBigEndianBothWays) {
    ScriptedProducer producer;
    // One block of eight bytes holds two registers, so the test can read the first and write the
    // second.
    producer.device.setBytes(0x0A00, {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0});
    const auto read = readRegister32(producer, ScriptedProducer::kDevice, 0x0A00);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value, 0x12345678u);
    // Address 0x0A04 lies at offset 4 of the block that starts at 0x0A00. The comparison below
    // thus checks the byte order of the write and also that the first register was left alone.
    ASSERT_EQ(writeRegister32(producer, ScriptedProducer::kDevice, 0x0A04, 0xA1B2C3D4u), kGcSuccess);
    EXPECT_EQ(producer.device.blocks[0x0A00],
              (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(ProducerCalls, FailuresCarryTheProducersCode) {
    ScriptedProducer producer;
    // The device has no blocks yet, so this address belongs to none and the scripted producer
    // answers with its invalid-address code.
    EXPECT_EQ(readRegister32(producer, ScriptedProducer::kDevice, 0x0A00).code, -10);
    producer.failures["DevGetInfo"] = -8;
    EXPECT_EQ(infoText(producer, ScriptedProducer::kDevice, DeviceInfo::Vendor).code, -8);
}

// With no terminating zero the end of the text can come only from the capacity: 600 characters
// offered to 512 bytes give exactly 512. A wrapper that searched for a zero would read past its
// buffer.
TEST(ProducerCalls, TextsEndAtTheirCapacityWithoutATerminator) {
    ScriptedProducer producer;
    producer.unterminatedTexts = true;
    producer.device.url = std::string(600, 'u');
    const auto url = descriptionUrl(producer, ScriptedProducer::kDevice, 512);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url.value, std::string(512, 'u'));
    // The info call takes no capacity from its caller; 300 characters come back as 256, the size
    // it uses itself.
    producer.device.vendor = std::string(300, 'v');
    EXPECT_EQ(infoText(producer, ScriptedProducer::kDevice, DeviceInfo::Vendor).value, std::string(256, 'v'));
}

// Address and length are signed 64-bit values here, wider than the 32-bit size of the producer
// interface, so values it cannot express can be passed in.
struct BoundCase {
    const char* name;
    std::int64_t address;
    std::int64_t length;
    bool nullBuffer;
};

class DataBoundTest : public ::testing::TestWithParam<BoundCase> {};

// The scripted producer never returns -7 by itself, so the code must come from the wrapper. That
// matters for the write, because only reads are recorded in readSizes.
TEST_P(DataBoundTest, RefusesWhatThe32BitSizeCannotCarryWithoutACall) {
    ScriptedProducer producer;
    producer.device.setBytes(0x100, std::vector<std::uint8_t>(16, 0));
    std::uint8_t buffer[16]{};
    void* target = GetParam().nullBuffer ? nullptr : buffer;
    EXPECT_EQ(readData(producer, ScriptedProducer::kDevice, GetParam().address, target, GetParam().length),
              -7);
    EXPECT_EQ(writeData(producer, ScriptedProducer::kDevice, GetParam().address, target, GetParam().length),
              -7);
    EXPECT_TRUE(producer.readSizes().empty());
}

// Cut to 32 bits, 0x100000004 would be 4, a length that fits the 16-byte block at 0x100 and would
// succeed. The case fails if the check comes after the narrowing.
INSTANTIATE_TEST_SUITE_P(Bounds, DataBoundTest,
                         ::testing::Values(BoundCase{"NegativeAddress", -4, 4, false},
                                           BoundCase{"NegativeLength", 0x100, -4, false},
                                           BoundCase{"LengthAbove32Bits", 0x100, 0x100000004, false},
                                           BoundCase{"NullBuffer", 0x100, 4, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace client
