// The adapter listing, the Good/NoGood check, the confirmation filter and the two passes, as tables of cases.
#include "scan/camera_check.h"
#include "scan/camera_columns.h"
#include "scan/confirmation_filter.h"
#include "scan/scan_and_check.h"
#include "support/addresses.h"
#include "support/case_name.h"
#include "support/fake_network.h"
#include "wire/byte_io.h"

#include <gtest/gtest.h>

namespace wendal {
namespace {

using test::cameraReply;
using test::FakeNetwork;
using test::ip;
using test::nic;

struct CheckCase {
    const char* name;
    const char* cameraIp;
    const char* cameraMask;
    bool good;
};

class CameraCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CameraCheck, JudgesAgainstTheAdapter192_168_0_10) {
    CameraRecord record;
    record.adapterIp = ip("192.168.0.10");
    record.adapterMask = ip("255.255.255.0");
    record.ip = ip(GetParam().cameraIp);
    record.mask = ip(GetParam().cameraMask);
    CheckNewRecord(record, {});
    EXPECT_EQ(record.good, GetParam().good ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CameraCheck,
    ::testing::Values(CheckCase{"AdaptersOwnAddress", "192.168.0.10", "255.255.255.0", false},
                      CheckCase{"OtherSubnet", "192.168.1.5", "255.255.255.0", false},
                      CheckCase{"SameSubnet", "192.168.0.30", "255.255.255.0", true},
                      CheckCase{"OwnWiderMaskReachesAdapterNetwork", "192.168.1.30", "255.255.0.0", true},
                      CheckCase{"OwnNarrowerMaskGivesAnotherNetwork", "192.168.0.130", "255.255.255.128",
                                false}),
    test::CaseName{});

TEST(CameraCheckDuplicates, SameAddressOnOneAdapterMakesBothNoGood) {
    std::vector<CameraRecord> records(3);
    for (auto& record : records) {
        record.adapterIp = ip("169.254.1.1");
        record.adapterMask = ip("255.255.255.0");
        record.mask = ip("255.255.255.0");
    }
    records[0].ip = ip("169.254.1.20");
    records[1].ip = ip("169.254.1.21");
    records[2].ip = ip("169.254.1.20");
    CheckNewRecord(records[0], {});
    CheckNewRecord(records[1], std::span(records).first(1));
    CheckNewRecord(records[2], std::span(records).first(2));
    EXPECT_EQ(records[0].good, 0);
    EXPECT_EQ(records[1].good, 1);
    EXPECT_EQ(records[2].good, 0);
}

struct ListingCase {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    std::vector<const char*> listedIps;
    std::vector<std::string> conflicts;
    std::size_t slots;
};

class AdapterListingCases : public ::testing::TestWithParam<ListingCase> {};

TEST_P(AdapterListingCases, ListsNonLoopbackAdaptersAndReportsEachConflictingPair) {
    const AdapterListing listing = ListAdapters(GetParam().interfaces);
    std::vector<std::string> listed;
    for (const AdapterEntry& adapter : listing.listed()) {
        listed.push_back(formatIpv4(adapter.ip));
        EXPECT_EQ(adapter.broadcast, ~adapter.mask | adapter.ip);
    }
    EXPECT_EQ(listed, std::vector<std::string>(GetParam().listedIps.begin(), GetParam().listedIps.end()));
    EXPECT_EQ(listing.conflicts, GetParam().conflicts);
    EXPECT_EQ(listing.slots.size(), GetParam().slots);
}

const InterfaceAddress kLoopback{"lo", 1, 0x7F000001, 0xFF000000, true};

INSTANTIATE_TEST_SUITE_P(
    Tables, AdapterListingCases,
    ::testing::Values(ListingCase{"TwoAdaptersInOneSubnet",
                                  {nic("eth0", ip("192.168.0.10"), ip("255.255.255.0")),
                                   nic("eth1", ip("192.168.0.20"), ip("255.255.255.0"), 3)},
                                  {"192.168.0.10", "192.168.0.20"},
                                  {conflictMessage(ip("192.168.0.20"), ip("192.168.0.10"))},
                                  2},
                      ListingCase{"LoopbackSkippedButCounted",
                                  {kLoopback, nic("eth0", ip("169.254.1.1"), ip("255.255.255.0"))},
                                  {"169.254.1.1"},
                                  {},
                                  2},
                      ListingCase{"TwoSkippedLoopbackAddressesAreNoConflict",
                                  {kLoopback,
                                   InterfaceAddress{"lo", 1, ip("127.0.1.1"), ip("255.0.0.0"), true},
                                   nic("eth0", ip("169.254.1.1"), ip("255.255.255.0"))},
                                  {"169.254.1.1"},
                                  {},
                                  3},
                      ListingCase{"DifferentSubnetsNoConflict",
                                  {nic("eth0", ip("169.254.1.1"), ip("255.255.255.0")),
                                   nic("eth1", ip("169.254.2.1"), ip("255.255.255.0"), 3),
                                   nic("eth2", ip("169.254.3.1"), ip("255.255.255.0"), 4)},
                                  {"169.254.1.1", "169.254.2.1", "169.254.3.1"},
                                  {},
                                  3},
                      ListingCase{"NoInterfaces", {}, {}, {}, 0}),
    test::CaseName{});

TEST(AdapterListingQuery, FailedQueryListsNothing) {
    const AdapterListing listing = ListAdapters(std::nullopt);
    EXPECT_TRUE(listing.slots.empty());
    EXPECT_TRUE(listing.conflicts.empty());
}

TEST(AdapterListingQuery, ConflictMessageCarriesBothAddresses) {
    EXPECT_EQ(
        conflictMessage(ip("192.168.0.20"), ip("192.168.0.10")),
        "NIC IP address conflict! they must have different IP segment.\r\n[192.168.0.20][192.168.0.10]");
}

CameraRecord record(const char* mac, int good) {
    CameraRecord r;
    r.mac = mac;
    r.good = good;
    return r;
}

TEST(ConfirmationFilter, DropsOnlyUnconfirmedGoodRecordsAndKeepsOrder) {
    const std::vector<CameraRecord> records{record("000000000001", 1), record("000000000002", 0),
                                            record("000000000003", 1), record("000000000004", 0),
                                            record("000000000005", 1)};
    const auto kept = ApplyConfirmationFilter(records, {"000000000005", "000000000004", "000000000003"});
    std::vector<std::string> macs;
    for (const auto& r : kept) {
        macs.push_back(r.mac);
    }
    EXPECT_EQ(macs,
              (std::vector<std::string>{"000000000002", "000000000003", "000000000004", "000000000005"}));
}

TEST(ConfirmationFilter, ComparisonIsCaseSensitive) {
    EXPECT_TRUE(ApplyConfirmationFilter({record("00000000000A", 1)}, {"00000000000a"}).empty());
}

class ScanPasses : public ::testing::Test {
protected:
    void SetUp() override {
        net_.interfaces = std::vector<InterfaceAddress>{kLoopback, nic("a", kAdapterA, kMask24, 2),
                                                        nic("b", kAdapterB, kMask24, 3)};
    }
    FakeNetwork net_;
    RequestIdCounter ids_;
    const Ipv4 kAdapterA = ip("169.254.1.1");
    const Ipv4 kAdapterB = ip("169.254.2.1");
    const Ipv4 kMask24 = ip("255.255.255.0");
    const Ipv4 kAll = 0xFFFFFFFF;
};

TEST_F(ScanPasses, FirstPassThenSecondPassOnEveryAdapterNeverLoopback) {
    const ScanOutcome outcome = ScanAndCheck(net_, ids_);
    EXPECT_EQ(net_.discoveries, (std::vector<std::pair<Ipv4, Ipv4>>{{kAdapterA, kAll},
                                                                    {kAdapterB, kAll},
                                                                    {kAdapterA, ip("169.254.1.255")},
                                                                    {kAdapterB, ip("169.254.2.255")}}));
    EXPECT_EQ(ids_.peek(), 5);
    EXPECT_TRUE(outcome.records.empty());
}

TEST_F(ScanPasses, RecordsCarryTheirAdapterAndVerdictAndInvalidRepliesAreIgnored) {
    auto invalid = cameraReply("000C00000009", ip("169.254.1.9"), kMask24);
    invalid[1] = 0x01; // non-zero status
    net_.answer(kAdapterA, kAll,
                {cameraReply("000C00000001", ip("169.254.1.20"), kMask24, 0x06, "Maker", "M1", "left"),
                 invalid, cameraReply("000C00000002", ip("169.254.7.30"), kMask24, 0x05)});
    net_.answer(kAdapterB, kAll, {cameraReply("000C00000003", ip("169.254.2.20"), kMask24)});
    net_.answer(kAdapterA, ip("169.254.1.255"), {cameraReply("000C00000001", ip("169.254.1.20"), kMask24)});
    const ScanOutcome outcome = ScanAndCheck(net_, ids_);
    ASSERT_EQ(outcome.records.size(), 3U);
    EXPECT_EQ(outcome.records[0].mac, "000C00000001");
    EXPECT_EQ(outcome.records[0].adapterIp, kAdapterA);
    EXPECT_EQ(outcome.records[0].dhcp, 1);
    EXPECT_EQ(outcome.records[0].persistentIp, 0);
    EXPECT_EQ(outcome.records[0].userName, "left");
    EXPECT_EQ(outcome.records[0].good, 1);
    EXPECT_EQ(outcome.records[1].good, 0);
    EXPECT_EQ(outcome.records[1].persistentIp, 1);
    EXPECT_EQ(outcome.records[2].adapterIp, kAdapterB);
    EXPECT_EQ(outcome.records[2].good, 1);
    EXPECT_EQ(outcome.confirmedMacs, std::vector<std::string>{"000C00000001"});
    // The Good camera on B never answered the subnet-directed discovery; the NoGood one stays regardless.
    const auto shown = ApplyConfirmationFilter(outcome.records, outcome.confirmedMacs);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].mac, "000C00000001");
    EXPECT_EQ(shown[1].mac, "000C00000002");
}

TEST_F(ScanPasses, DuplicateAddressOnDifferentAdaptersStaysGood) {
    net_.interfaces = std::vector<InterfaceAddress>{nic("a", kAdapterA, ip("255.255.0.0"), 2),
                                                    nic("b", ip("169.254.200.1"), ip("255.255.0.0"), 3)};
    net_.answer(kAdapterA, kAll, {cameraReply("000C00000001", ip("169.254.1.20"), ip("255.255.0.0"))});
    net_.answer(ip("169.254.200.1"), kAll,
                {cameraReply("000C00000002", ip("169.254.1.20"), ip("255.255.0.0"))});
    const ScanOutcome outcome = ScanAndCheck(net_, ids_);
    ASSERT_EQ(outcome.records.size(), 2U);
    EXPECT_EQ(outcome.records[0].good, 1);
    EXPECT_EQ(outcome.records[1].good, 1);
    EXPECT_EQ(outcome.adapters.conflicts.size(), 1U);
}

TEST_F(ScanPasses, AtMost128RecordsAreKept) {
    std::vector<gvcp::ReplySlot> many;
    for (int i = 0; i < 101; ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "000C0000%04X", i);
        many.push_back(cameraReply(mac, ip("169.254.1.100") + static_cast<Ipv4>(i), kMask24));
    }
    net_.answer(kAdapterA, kAll, many);
    net_.answer(kAdapterB, kAll, many);
    EXPECT_EQ(ScanAndCheck(net_, ids_).records.size(), kMaxCameraRecords);
}

// One scan as a table: the adapters, who answers which pass, and the rows that are shown with their verdicts.
struct Answer {
    const char* adapter;
    bool subnetPass; // false: the 255.255.255.255 pass, true: the subnet-directed one
    const char* mac;
    const char* ip;
    const char* mask;
    std::uint16_t status = 0;
    std::uint16_t ackCode = gvcp::kDiscoveryAck;
};

struct ScanCase {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    std::vector<Answer> answers;
    std::vector<std::string> shown; // "MAC Good" / "MAC NoGood", in row order
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, ShowsTheConfirmedRecordsWithTheirVerdicts) {
    FakeNetwork net;
    net.interfaces = GetParam().interfaces;
    for (const Answer& answer : GetParam().answers) {
        const Ipv4 adapter = ip(answer.adapter);
        Ipv4 destination = 0xFFFFFFFF;
        if (answer.subnetPass) {
            for (const auto& address : GetParam().interfaces) {
                if (address.ip == adapter) {
                    destination = ~address.mask | address.ip;
                }
            }
        }
        auto slot = cameraReply(answer.mac, ip(answer.ip), ip(answer.mask));
        wire::storeBe16(slot, 0, answer.status);
        wire::storeBe16(slot, 2, answer.ackCode);
        net.replies[{adapter, destination}].push_back(slot);
    }
    RequestIdCounter ids;
    const ScanOutcome outcome = ScanAndCheck(net, ids);
    std::vector<std::string> shown;
    for (const CameraRecord& r : ApplyConfirmationFilter(outcome.records, outcome.confirmedMacs)) {
        shown.push_back(r.mac + (r.good == 1 ? " Good" : " NoGood"));
    }
    EXPECT_EQ(shown, GetParam().shown);
}

const std::vector<InterfaceAddress> kOneNic{nic("eth0", ip("192.168.0.10"), ip("255.255.255.0"))};
const std::vector<InterfaceAddress> kTwoNics{nic("eth0", ip("192.168.0.10"), ip("255.255.255.0"), 2),
                                             nic("eth1", ip("10.1.0.1"), ip("255.255.0.0"), 3)};

INSTANTIATE_TEST_SUITE_P(
    Scans, ScanTable,
    ::testing::Values(
        ScanCase{"ExamplesOfTheCheck",
                 kOneNic,
                 {{"192.168.0.10", false, "000000000001", "192.168.0.10", "255.255.255.0"},
                  {"192.168.0.10", false, "000000000002", "192.168.1.5", "255.255.255.0"},
                  {"192.168.0.10", false, "000000000003", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", false, "000000000004", "192.168.1.30", "255.255.0.0"},
                  {"192.168.0.10", true, "000000000003", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", true, "000000000004", "192.168.1.30", "255.255.0.0"}},
                 {"000000000001 NoGood", "000000000002 NoGood", "000000000003 Good", "000000000004 Good"}},
        ScanCase{"UnconfirmedGoodCameraIsNotListed",
                 kOneNic,
                 {{"192.168.0.10", false, "000000000001", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", false, "000000000002", "192.168.5.5", "255.255.255.0"}},
                 {"000000000002 NoGood"}},
        ScanCase{"ConfirmationThroughAnotherAdapterCounts",
                 kTwoNics,
                 {{"192.168.0.10", false, "000000000001", "192.168.0.30", "255.255.255.0"},
                  {"10.1.0.1", true, "000000000001", "192.168.0.30", "255.255.255.0"}},
                 {"000000000001 Good"}},
        ScanCase{"SameAddressTwiceOnOneAdapterIsNoGoodForBoth",
                 kOneNic,
                 {{"192.168.0.10", false, "000000000001", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", false, "000000000002", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", true, "000000000001", "192.168.0.30", "255.255.255.0"},
                  {"192.168.0.10", true, "000000000002", "192.168.0.30", "255.255.255.0"}},
                 {"000000000001 NoGood", "000000000002 NoGood"}},
        ScanCase{"RepliesWithBadStatusOrCodeMakeNoRecord",
                 kOneNic,
                 {{"192.168.0.10", false, "000000000001", "192.168.5.5", "255.255.255.0", 0x8001},
                  {"192.168.0.10", false, "000000000002", "192.168.5.6", "255.255.255.0", 0, 0x0005}},
                 {}},
        ScanCase{"NoAdaptersNoRecords", {}, {}, {}}),
    test::CaseName{});

TEST(CameraColumns, CellsComeFromTheRecord) {
    CameraRecord r;
    r.adapterIp = ip("169.254.1.1");
    r.vendor = "Maker";
    r.model = "M1";
    r.userName = "door";
    r.mac = "000C00000001";
    r.ip = ip("169.254.1.20");
    r.mask = ip("255.255.255.0");
    r.persistentIp = 1;
    const std::vector<std::string> expected{"169.254.1.1",  "Maker",         "M1", "door",    "000C00000001",
                                            "169.254.1.20", "255.255.255.0", "",   "Enabled", "NoGood"};
    for (std::size_t c = 0; c < kCameraColumns.size(); ++c) {
        EXPECT_EQ(cameraCell(r, c), expected[c]) << kCameraColumns[c].header;
    }
    r.good = 1;
    r.dhcp = 1;
    EXPECT_EQ(cameraCell(r, 7), "Enabled");
    EXPECT_EQ(cameraCell(r, 9), "Good");
}

} // namespace
} // namespace wendal
