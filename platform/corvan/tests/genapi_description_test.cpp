// The producer's own description as the application uses it: loaded by the GenICam engine over a port on
// the producer handle, its features reach the producer's registers.
#include "corvan.h"

#include <GenApi/GenApi.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace corvan {
namespace {

// A grabber port over the producer handle, as the application's is.
class ProducerPort final : public GenApi::IPort {
public:
    explicit ProducerPort(const TL_HANDLE& tl) : tl_(tl) {}
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        uint32_t size = static_cast<uint32_t>(length);
        ASSERT_EQ(GCReadData(tl_, static_cast<uint64_t>(address), buffer, &size), GC_ERR_SUCCESS);
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        uint32_t size = static_cast<uint32_t>(length);
        ASSERT_EQ(GCWriteData(tl_, static_cast<uint64_t>(address), buffer, &size), GC_ERR_SUCCESS);
    }

private:
    const TL_HANDLE& tl_; // the fixture's, set once it is open
};

uint32_t producerRegister(TL_HANDLE tl, uint64_t address) {
    uint8_t b[4] = {};
    uint32_t size = 4;
    EXPECT_EQ(GCReadData(tl, address, b, &size), GC_ERR_SUCCESS);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

class ProducerNodeMap : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TLOpen(&tl_), GC_ERR_SUCCESS);
        char url[256];
        uint32_t size = sizeof url;
        ASSERT_EQ(GCGetURL(tl_, url, &size, CORVAN_URL_DESCRIPTION), GC_ERR_SUCCESS);
        unsigned address = 0;
        unsigned length = 0;
        ASSERT_EQ(std::sscanf(url, "local:corvan.xml;%x;%x", &address, &length), 2);
        std::string xml((length + 3) & ~3u, '\0');
        uint32_t n = static_cast<uint32_t>(xml.size());
        ASSERT_EQ(GCReadData(tl_, address, xml.data(), &n), GC_ERR_SUCCESS);
        xml.resize(length);
        map_._LoadXMLFromString(xml.c_str());
        ASSERT_TRUE(map_._Connect(&port_, "GrabberPort"));
    }
    void TearDown() override { EXPECT_EQ(TLClose(tl_), GC_ERR_SUCCESS); }

    TL_HANDLE tl_{0};
    ProducerPort port_{tl_};
    GenApi::CNodeMapRef map_{"Device"};
};

TEST_F(ProducerNodeMap, HeartBeatMgmtReadsEnabledAndSwitchesTheProducer) {
    GenApi::CEnumerationPtr heartbeat = map_._GetNode("HeartBeatMgmt");
    ASSERT_TRUE(heartbeat);
    EXPECT_EQ(std::string(heartbeat->GetCurrentEntry()->GetSymbolic().c_str()), "Enabled");
    heartbeat->FromString("Disabled");
    EXPECT_EQ(producerRegister(tl_, 0x0004), 0u);
}

TEST_F(ProducerNodeMap, StatsIdsEntriesAreTheStreamInformationIds) {
    GenApi::CEnumerationPtr stats = map_._GetNode("StatsIds");
    ASSERT_TRUE(stats);
    GenApi::NodeList_t entries;
    stats->GetEntries(entries);
    std::set<int64_t> values;
    for (GenApi::INode* node : entries) {
        GenApi::CEnumEntryPtr entry = node;
        ASSERT_TRUE(entry);
        values.insert(entry->GetValue());
    }
    for (const int64_t id : {CORVAN_STREAM_INFO_FRAMES_DELIVERED, CORVAN_STREAM_INFO_FRAMES_INCOMPLETE,
                             CORVAN_STREAM_INFO_PACKETS_RECEIVED, CORVAN_STREAM_INFO_RESEND_REQUESTS,
                             CORVAN_STREAM_INFO_PACKETS_RECOVERED, CORVAN_STREAM_INFO_PACKETS_MISSING,
                             CORVAN_STREAM_INFO_PACKETS_DROPPED, CORVAN_STREAM_INFO_BANDWIDTH_MBPS,
                             CORVAN_STREAM_INFO_FRAME_RATE}) {
        EXPECT_TRUE(values.count(id)) << id;
    }
}

TEST_F(ProducerNodeMap, StreamSettingsReachTheirRegistersWithinTheirRanges) {
    GenApi::CIntegerPtr retries = map_._GetNode("StreamResendMaxRetries");
    ASSERT_TRUE(retries);
    EXPECT_EQ(retries->GetValue(), 3);
    retries->SetValue(5);
    EXPECT_EQ(producerRegister(tl_, 0x001C), 5u);
    EXPECT_EQ(retries->GetMax(), 100);
}

} // namespace
} // namespace corvan
