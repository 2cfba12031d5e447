// Cache correctness: selectors, shared registers, invalidators, locks, caching modes and polling.
#include "support/fixtures.h"
#include "support/memory_port.h"

#include <GenApi/GenApi.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace GenApi;
using genapi_test::MemoryPort;

class CacheFixture : public ::testing::Test {
protected:
    void load(const char* fixture) {
        map_._LoadXMLFromFile(genapi_test::fixturePath(fixture).c_str());
        ASSERT_TRUE(map_._Connect(&port_, "Device"));
    }
    CIntegerPtr integer(const char* name) const { return map_._GetNode(name); }

    CNodeMapRef map_{"Device"};
    MemoryPort port_;
};

class CacheFollowsSelector : public CacheFixture {
protected:
    void SetUp() override {
        load("cache_follows_selector.xml");
        for (uint32_t i = 0; i < 3; ++i)
            port_.store32be(0x200 + 4 * i, 100 + i);
        // The device shows the bank of the current selection at one address.
        port_.beforeRead = [this](int64_t address, int64_t) {
            if (address == 0x300)
                port_.store32be(0x300, 500 + port_.load32be(0x100));
        };
    }
};

TEST_F(CacheFollowsSelector, IndexedRegisterReadsTheSelectedSlotAfterEachSelection) {
    CEnumerationPtr selector = map_._GetNode("GainSelector");
    CIntegerPtr gain = integer("Gain");
    EXPECT_EQ(gain->GetValue(), 100);
    selector->FromString("Red");
    EXPECT_EQ(gain->GetValue(), 101);
    selector->FromString("Blue");
    EXPECT_EQ(gain->GetValue(), 102);
    gain->SetValue(7);
    EXPECT_EQ(port_.load32be(0x208), 7u);
    selector->FromString("All");
    EXPECT_EQ(gain->GetValue(), 100);
    selector->FromString("Blue");
    EXPECT_EQ(gain->GetValue(), 7);
}

TEST_F(CacheFollowsSelector, MultiplexedRegisterIsInvalidatedBySelectorWrite) {
    CEnumerationPtr selector = map_._GetNode("GainSelector");
    CIntegerPtr multiplexed = integer("GainMultiplexed");
    EXPECT_EQ(multiplexed->GetValue(), 500);
    EXPECT_EQ(multiplexed->GetValue(), 500);
    selector->FromString("Blue");
    EXPECT_EQ(multiplexed->GetValue(), 502);
}

TEST_F(CacheFollowsSelector, SelectorKnowsWhatItSelects) {
    CSelectorPtr selector = map_._GetNode("GainSelector");
    ASSERT_TRUE(selector.IsValid());
    EXPECT_TRUE(selector->IsSelector());
    FeatureList_t selected;
    selector->GetSelectedFeatures(selected);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_STREQ(selected[0]->GetNode()->GetName().c_str(), "Gain");
    FeatureList_t selecting;
    CSelectorPtr(map_._GetNode("Gain"))->GetSelectingFeatures(selecting);
    ASSERT_EQ(selecting.size(), 1u);
    EXPECT_STREQ(selecting[0]->GetNode()->GetName().c_str(), "GainSelector");
}

// The cache is keyed by the address it was read from: a register whose pAddress register is rewritten
// through the map reads the new place, though nothing invalidated its cache.
TEST(CacheFollowsAddress, RegisterAtAnAddressFromAnotherRegisterReadsTheNewPlace) {
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description(
            "<IntReg Name=\"Base\"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>"
            "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n"
            "<IntReg Name=\"Value\"><pAddress>Base</pAddress><Length>4</Length><AccessMode>RO</AccessMode>"
            "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>")
            .c_str());
    MemoryPort port;
    ASSERT_TRUE(map._Connect(&port, "Device"));
    port.store32be(0x100, 11);
    port.store32be(0x200, 22);
    CIntegerPtr base = map._GetNode("Base");
    CIntegerPtr value = map._GetNode("Value");
    base->SetValue(0x100);
    EXPECT_EQ(value->GetValue(), 11);
    const int reads = port.reads;
    EXPECT_EQ(value->GetValue(), 11);
    EXPECT_EQ(port.reads, reads) << "cached while the address stays";
    base->SetValue(0x200);
    EXPECT_EQ(value->GetValue(), 22);
    base->SetValue(0x100);
    EXPECT_EQ(value->GetValue(), 11);
}

class CacheSharedRegister : public CacheFixture {
protected:
    void SetUp() override { load("cache_shared_register.xml"); }
};

TEST_F(CacheSharedRegister, BitFieldWritesKeepTheOtherFieldAndReachEveryView) {
    port_.store32le(0x10, 0x00003412);
    CIntegerPtr low = integer("FieldLow");
    CIntegerPtr high = integer("FieldHigh");
    CIntegerPtr whole = integer("WholeRegister");
    EXPECT_EQ(low->GetValue(), 0x12);
    EXPECT_EQ(high->GetValue(), 0x34);
    EXPECT_EQ(whole->GetValue(), 0x3412);

    low->SetValue(0xAB);
    EXPECT_EQ(port_.load32le(0x10), 0x34ABu);
    EXPECT_EQ(whole->GetValue(), 0x34AB) << "the whole-register view was cached before the field write";
    EXPECT_EQ(high->GetValue(), 0x34);

    whole->SetValue(0x5566);
    EXPECT_EQ(low->GetValue(), 0x66);
    EXPECT_EQ(high->GetValue(), 0x55);
}

TEST_F(CacheSharedRegister, BigEndianFieldNumbersBitsFromTheMostSignificantEnd) {
    CIntegerPtr top = integer("BigEndianTopByte");
    top->SetValue(0xC3);
    EXPECT_EQ(port_.load32be(0x20), 0xC3000000u);
    EXPECT_EQ(top->GetValue(), 0xC3);
    EXPECT_EQ(top->GetMax(), 0xFF);
}

class LockingAndInvalidation : public CacheFixture {
protected:
    void SetUp() override { load("locking_and_invalidation.xml"); }
};

TEST_F(LockingAndInvalidation, TransportLayerLockMakesWidthReadOnlyAtOnce) {
    CIntegerPtr width = integer("Width");
    CIntegerPtr locked = integer("TLParamsLocked");
    EXPECT_EQ(width->GetNode()->GetAccessMode(), RW);
    width->SetValue(640);
    locked->SetValue(1);
    EXPECT_EQ(width->GetNode()->GetAccessMode(), RO);
    EXPECT_THROW(width->SetValue(320), GenICam::AccessException);
    EXPECT_EQ(width->GetValue(), 640);
    locked->SetValue(0);
    width->SetValue(320);
    EXPECT_EQ(port_.load32be(0x00), 320u);
}

TEST_F(LockingAndInvalidation, InvalidatorDropsTheCachedValue) {
    CIntegerPtr status = integer("Status");
    port_.store32be(0x08, 1);
    EXPECT_EQ(status->GetValue(), 1);
    port_.store32be(0x08, 2);
    EXPECT_EQ(status->GetValue(), 1) << "cached";
    integer("Mode")->SetValue(5);
    EXPECT_EQ(status->GetValue(), 2);
}

struct CachingCase {
    const char* node;
    int readsAfterWriteAndTwoReads; // port reads for: write, read, read
};

void PrintTo(const CachingCase& testCase, std::ostream* out) {
    *out << testCase.node;
}

class CachingModes : public LockingAndInvalidation, public ::testing::WithParamInterface<CachingCase> {};

TEST_P(CachingModes, GoBackToTheDeviceOnlyWhenTheirModeSays) {
    CIntegerPtr node = integer(GetParam().node);
    node->SetValue(9, false);
    const int before = port_.reads;
    EXPECT_EQ(node->GetValue(), 9);
    EXPECT_EQ(node->GetValue(), 9);
    EXPECT_EQ(port_.reads - before, GetParam().readsAfterWriteAndTwoReads);
    const bool cachable = std::string(GetParam().node) != "NoCacheReg";
    EXPECT_EQ(node->GetNode()->IsCachable(), cachable);
}

INSTANTIATE_TEST_SUITE_P(Modes, CachingModes,
                         ::testing::Values(CachingCase{"NoCacheReg", 2}, CachingCase{"WriteAroundReg", 1},
                                           CachingCase{"WriteThroughReg", 0}),
                         [](const auto& testCase) { return std::string(testCase.param.node); });

TEST_F(LockingAndInvalidation, IgnoreCacheAndInvalidateNodesReadTheDevice) {
    CIntegerPtr value = integer("WriteThroughReg");
    value->SetValue(1);
    port_.store32be(0x14, 2);
    EXPECT_EQ(value->GetValue(), 1);
    EXPECT_EQ(value->GetValue(false, true), 2);
    port_.store32be(0x14, 3);
    map_._InvalidateNodes();
    EXPECT_EQ(value->GetValue(), 3);
    port_.store32be(0x14, 4);
    value->GetNode()->InvalidateNode();
    EXPECT_EQ(value->GetValue(), 4);
}

TEST_F(LockingAndInvalidation, PollingRefreshesNodesWhenTheirTimeIsDue) {
    CIntegerPtr temperature = integer("Temperature");
    EXPECT_EQ(temperature->GetNode()->GetPollingTime(), 100);
    port_.store32be(0x18, 30);
    EXPECT_EQ(temperature->GetValue(), 30);
    port_.store32be(0x18, 31);
    map_._Poll(50);
    EXPECT_EQ(temperature->GetValue(), 30);
    map_._Poll(50);
    EXPECT_EQ(temperature->GetValue(), 31);
}

TEST(Polling, BlockPollingHoldsTheCachedValue) {
    CNodeMapRef map;
    map._LoadXMLFromString(
        genapi_test::description(
            "<Integer Name=\"Hold\"><Value>1</Value></Integer>\n"
            "<IntReg Name=\"Counter\"><pBlockPolling>Hold</pBlockPolling><Address>0</Address>"
            "<Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>"
            "<PollingTime>10</PollingTime><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>"
            "</IntReg>")
            .c_str());
    MemoryPort port;
    ASSERT_TRUE(map._Connect(&port, "Device"));
    CIntegerPtr counter = map._GetNode("Counter");
    port.store32be(0, 1);
    EXPECT_EQ(counter->GetValue(), 1);
    port.store32be(0, 2);
    map._Poll(20);
    EXPECT_EQ(counter->GetValue(), 1) << "polling is blocked";
    CIntegerPtr(map._GetNode("Hold"))->SetValue(0);
    map._Poll(20);
    EXPECT_EQ(counter->GetValue(), 2);
}

TEST_F(LockingAndInvalidation, CallbacksFireForDependentsOfAWrittenRegister) {
    std::vector<std::string> changed;
    INode* width = map_._GetNode("Width");
    const CallbackHandleType handle =
        width->RegisterCallback([&](INode* node) { changed.push_back(node->GetName().c_str()); });
    integer("WidthReg")->SetValue(800);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], "Width");
    EXPECT_TRUE(width->DeregisterCallback(handle));
    integer("WidthReg")->SetValue(640);
    EXPECT_EQ(changed.size(), 1u);
}

// Which writes drop which caches beyond the written register: pInvalidator (also when it names a node
// that only depends on the written one, and when the invalidated node reads its register through
// another node) and pSelected, and that unrelated writes keep every cache.
struct InvalidationCase {
    const char* name;
    const char* written; // node written through the map
    const char* watched; // node read before and after
    int64_t address;     // its register, changed behind the engine
    bool dropped;
};

void PrintTo(const InvalidationCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

constexpr const char* kInvalidationNodes =
    "<IntReg Name=\"Mode\"><Address>0x00</Address><Length>4</Length><AccessMode>RW</AccessMode>"
    "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n"
    "<IntReg Name=\"Other\"><Address>0x04</Address><Length>4</Length><AccessMode>RW</AccessMode>"
    "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n"
    "<Integer Name=\"ModeView\"><pValue>Mode</pValue></Integer>\n"
    "<IntReg Name=\"Status\"><pInvalidator>Mode</pInvalidator><Address>0x08</Address><Length>4</Length>"
    "<AccessMode>RO</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>"
    "</IntReg>\n"
    "<IntReg Name=\"Health\"><pInvalidator>ModeView</pInvalidator><Address>0x0C</Address><Length>4</Length>"
    "<AccessMode>RO</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>"
    "</IntReg>\n"
    "<Integer Name=\"Chain\"><pInvalidator>Mode</pInvalidator><pValue>ChainReg</pValue></Integer>\n"
    "<IntReg Name=\"ChainReg\"><Address>0x10</Address><Length>4</Length><AccessMode>RO</AccessMode>"
    "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n"
    "<Integer Name=\"Selector\"><Value>0</Value><pSelected>Selected</pSelected></Integer>\n"
    "<IntReg Name=\"Selected\"><Address>0x14</Address><Length>4</Length><AccessMode>RO</AccessMode>"
    "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>";

class WriteDropsOtherCaches : public ::testing::TestWithParam<InvalidationCase> {};

TEST_P(WriteDropsOtherCaches, ExactlyWhereTheDescriptionSays) {
    CNodeMapRef map;
    map._LoadXMLFromString(genapi_test::description(kInvalidationNodes).c_str());
    MemoryPort port;
    ASSERT_TRUE(map._Connect(&port, "Device"));
    CIntegerPtr watched = map._GetNode(GetParam().watched);
    CIntegerPtr written = map._GetNode(GetParam().written);
    ASSERT_TRUE(watched.IsValid() && written.IsValid());
    port.store32be(GetParam().address, 1);
    EXPECT_EQ(watched->GetValue(), 1);
    port.store32be(GetParam().address, 2);
    ASSERT_EQ(watched->GetValue(), 1) << "cached";
    written->SetValue(1);
    EXPECT_EQ(watched->GetValue(), GetParam().dropped ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Links, WriteDropsOtherCaches,
    ::testing::Values(InvalidationCase{"InvalidatorWritten", "Mode", "Status", 0x08, true},
                      InvalidationCase{"UnrelatedWriteKeepsTheInvalidated", "Other", "Status", 0x08, false},
                      InvalidationCase{"InvalidatorDependsOnTheWrittenNode", "Mode", "Health", 0x0C, true},
                      InvalidationCase{"InvalidatorWrittenThroughItsView", "ModeView", "Status", 0x08, true},
                      InvalidationCase{"InvalidatedNodeReadsThroughAnotherNode", "Mode", "Chain", 0x10, true},
                      InvalidationCase{"UnrelatedWriteKeepsTheChain", "Other", "Chain", 0x10, false},
                      InvalidationCase{"SelectorWritten", "Selector", "Selected", 0x14, true},
                      InvalidationCase{"UnrelatedWriteKeepsTheSelected", "Other", "Selected", 0x14, false},
                      InvalidationCase{"SelectorWriteKeepsWhatItDoesNotSelect", "Selector", "Status", 0x08,
                                       false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
