// Cache invalidation after a write: which cached registers on the port a write must drop, and which
// it must keep, for every way two byte ranges can meet, including both ends of the 64-bit space.
#include "support/fixtures.h"
#include "support/sparse_port.h"

#include <GenApi/GenApi.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace GenApi;

struct Range {
    uint64_t address;
    int64_t length;
};

struct OverlapCase {
    const char* name;
    Range cached;  // read first, so that its bytes are cached
    Range written; // then written through the node map
    bool dropped;  // whether the write must drop the cached bytes
};

void PrintTo(const OverlapCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// How the registers learn their addresses: from the description (the port's sorted index of fixed
// registers) or from device memory through pAddress (registers asked on every write).
enum class Addressing { Fixed, FromDevice };

void PrintTo(Addressing addressing, std::ostream* out) {
    *out << (addressing == Addressing::Fixed ? "fixed" : "from device");
}

constexpr uint64_t kCachedBase = 0x10000000;
constexpr uint64_t kWrittenBase = 0x10000008;

std::string hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

std::string registerNode(const char* name, const Range& range, Addressing addressing, uint64_t base) {
    std::string node = "<Register Name=\"" + std::string(name) + "\">";
    if (addressing == Addressing::Fixed) {
        node += "<Address>" + hex(range.address) + "</Address>";
    } else {
        node = "<IntReg Name=\"" + std::string(name) + "Base\"><Address>" + hex(base) +
               "</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>"
               "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n" +
               node + "<pAddress>" + name + "Base</pAddress>";
    }
    return node + "<Length>" + std::to_string(range.length) +
           "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>\n";
}

void storeAddress(genapi_test::SparsePort& port, uint64_t base, uint64_t address) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(address >> (56 - 8 * i));
    port.Write(bytes, static_cast<int64_t>(base), 8);
}

class WriteInvalidation : public ::testing::TestWithParam<std::tuple<OverlapCase, Addressing>> {};

TEST_P(WriteInvalidation, DropsExactlyTheCachedRegistersItOverlaps) {
    const auto& [testCase, addressing] = GetParam();
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description(registerNode("Cached", testCase.cached, addressing, kCachedBase) +
                                 registerNode("Written", testCase.written, addressing, kWrittenBase))
            .c_str());
    genapi_test::SparsePort port;
    storeAddress(port, kCachedBase, testCase.cached.address);
    storeAddress(port, kWrittenBase, testCase.written.address);
    ASSERT_TRUE(map._Connect(&port, "Device"));

    CRegisterPtr cached = map._GetNode("Cached");
    CRegisterPtr written = map._GetNode("Written");
    ASSERT_TRUE(cached.IsValid() && written.IsValid());
    ASSERT_EQ(static_cast<uint64_t>(cached->GetAddress()), testCase.cached.address);
    int changes = 0;
    cached->GetNode()->RegisterCallback([&](INode*) { ++changes; });

    std::vector<uint8_t> before(static_cast<std::size_t>(testCase.cached.length));
    cached->Get(before.data(), testCase.cached.length);
    // The device changes every cached byte behind the engine's back; only a dropped cache shows it.
    const std::vector<uint8_t> device(before.size(), 0xEE);
    port.Write(device.data(), static_cast<int64_t>(testCase.cached.address), testCase.cached.length);

    const std::vector<uint8_t> bytes(static_cast<std::size_t>(testCase.written.length), 0x55);
    written->Set(bytes.data(), testCase.written.length);

    std::vector<uint8_t> after(before.size());
    cached->Get(after.data(), testCase.cached.length);
    EXPECT_EQ(after != before, testCase.dropped)
        << "cached [" << hex(testCase.cached.address) << ", +" << testCase.cached.length << "), written ["
        << hex(testCase.written.address) << ", +" << testCase.written.length << ")";
    EXPECT_EQ(changes, testCase.dropped ? 1 : 0) << "a dropped register is reported as changed, once";
}

constexpr uint64_t kSignedTop = 0x7FFFFFFFFFFFFFFC;
constexpr uint64_t kSignBit = 0x8000000000000000;
constexpr uint64_t kTop = 0xFFFFFFFFFFFFFFF8;

const OverlapCase kOverlapCases[] = {
    {"SameBytes", {0x100, 4}, {0x100, 4}, true},
    {"WriteAtAnOffsetInsideALongerCachedOne", {0x100, 16}, {0x108, 4}, true},
    {"CachedStartsBeforeAndEndsInsideTheWrite", {0x100, 8}, {0x104, 8}, true},
    {"CachedStartsInsideTheWriteAndEndsAfter", {0x104, 8}, {0x100, 8}, true},
    {"ShortCachedOneInsideALongerWrite", {0x108, 4}, {0x100, 16}, true},
    {"SharesOnlyTheLastCachedByte", {0x100, 4}, {0x103, 1}, true},
    {"SharesOnlyTheFirstCachedByte", {0x103, 4}, {0x100, 4}, true},
    {"AdjacentBeforeTheWrite", {0x100, 4}, {0x104, 4}, false},
    {"AdjacentAfterTheWrite", {0x104, 4}, {0x100, 4}, false},
    {"FarApart", {0x100, 8}, {0x4000, 8}, false},
    {"CachedAcrossTheSignBitWrittenAboveIt", {kSignedTop, 8}, {kSignBit, 4}, true},
    {"CachedAboveTheSignBitWrittenAcrossIt", {kSignBit, 4}, {kSignedTop, 8}, true},
    {"AdjacentAcrossTheSignBit", {kSignedTop - 4, 4}, {kSignedTop, 8}, false},
    {"BothAtTheSignBit", {kSignBit, 8}, {kSignBit, 8}, true},
    {"EndingAtTheTopOfTheAddressSpace", {kTop, 8}, {kTop + 4, 4}, true},
    {"AdjacentBelowTheTop", {kTop - 8, 8}, {kTop, 8}, false},
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<OverlapCase, Addressing>>& info) {
    const auto& [testCase, addressing] = info.param;
    return std::string(testCase.name) + (addressing == Addressing::Fixed ? "_Fixed" : "_FromDevice");
}

INSTANTIATE_TEST_SUITE_P(Ranges, WriteInvalidation,
                         ::testing::Combine(::testing::ValuesIn(kOverlapCases),
                                            ::testing::Values(Addressing::Fixed, Addressing::FromDevice)),
                         caseName);

// The port's index bounds its search by the longest fixed register: a long register far before the
// write must still be found when shorter ones lie between it and the write.
TEST(WriteInvalidationIndex, FindsALongRegisterBehindShorterOnes) {
    CNodeMapRef map;
    std::string nodes = registerNode("Long", {0x1000, 0x100}, Addressing::Fixed, 0) +
                        registerNode("Written", {0x10F0, 4}, Addressing::Fixed, 0);
    for (int i = 0; i < 8; ++i)
        nodes +=
            registerNode(("Short" + std::to_string(i)).c_str(), {0x1080 + 8u * i, 4}, Addressing::Fixed, 0);
    map._LoadXMLFromString(genapi_test::description(nodes).c_str());
    genapi_test::SparsePort port;
    ASSERT_TRUE(map._Connect(&port, "Device"));

    CRegisterPtr longOne = map._GetNode("Long");
    std::vector<uint8_t> bytes(0x100);
    longOne->Get(bytes.data(), 0x100);
    const uint8_t value[4] = {1, 2, 3, 4};
    CRegisterPtr(map._GetNode("Written"))->Set(value, 4);
    port.Write(value, 0x1000, 1); // changed behind the engine: visible only after a fresh read
    longOne->Get(bytes.data(), 0x100);
    EXPECT_EQ(bytes[0], 1) << "the long register's cache survived a write into its middle";
    EXPECT_EQ(bytes[0xF0], 1);
}

// A write through the port node itself (IPort on the Port node) drops what it overlaps as well.
TEST(WriteInvalidationIndex, WriteThroughThePortNodeDropsOverlappingCaches) {
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description(registerNode("Cached", {kSignedTop, 8}, Addressing::Fixed, 0)).c_str());
    genapi_test::SparsePort port;
    ASSERT_TRUE(map._Connect(&port, "Device"));
    CRegisterPtr cached = map._GetNode("Cached");
    uint8_t bytes[8] = {};
    cached->Get(bytes, 8);
    CPortPtr portNode = map._GetNode("Device");
    ASSERT_TRUE(portNode.IsValid());
    const uint8_t value[2] = {0xAB, 0xCD};
    portNode->Write(value, static_cast<int64_t>(kSignBit + 2), 2);
    cached->Get(bytes, 8);
    EXPECT_EQ(bytes[6], 0xAB);
    EXPECT_EQ(bytes[7], 0xCD);
}

} // namespace
