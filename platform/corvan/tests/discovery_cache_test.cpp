// Discovery rounds: every stale adapter is asked at once, and a fresh result is reused.
#include "discovery/discovery_cache.h"
#include "discovery/discovery_client.h"
#include "discovery/network_interface.h"
#include "gvcp/udp_socket.h"
#include "support/fake_gvcp_device.h"
#include "support/test_address.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace corvan {
namespace {

using namespace std::chrono;

class DiscoveryCacheTest : public testing::Test {
protected:
    void SetUp() override {
        device_ =
            test::withFreeTestAddress([](uint32_t a) { return std::make_unique<test::FakeGvcpDevice>(a); });
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", test::dotted(device_->address()).c_str(), 1);
        const auto lo = listNetworkInterfaces("lo");
        ASSERT_EQ(lo.size(), 1u);
        cache_ =
            std::make_unique<DiscoveryCache>(std::vector<NetworkInterface>{lo[0], lo[0]}); // two adapters
    }
    size_t discoveries() const {
        const auto c = device_->commands();
        return static_cast<size_t>(std::count(c.begin(), c.end(), 0x0002));
    }
    std::unique_ptr<test::FakeGvcpDevice> device_;
    std::unique_ptr<DiscoveryCache> cache_;
};

TEST_F(DiscoveryCacheTest, StaleAdaptersAreAskedTogetherInOneWindow) {
    std::vector<DiscoveredDevice> devices;
    const auto start = steady_clock::now();
    ASSERT_EQ(cache_->devices(0, DiscoveryCache::kFreshFor, devices), Status::Success);
    ASSERT_EQ(cache_->devices(1, DiscoveryCache::kFreshFor, devices), Status::Success);
    const auto elapsed = steady_clock::now() - start;
    // Other rooms' cameras on loopback may answer too: look for ours.
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(),
                            [&](const DiscoveredDevice& d) { return d.answeredFrom == device_->address(); }),
              1);
    EXPECT_EQ(discoveries(), 2u) << "one request per adapter, in the same round";
    EXPECT_LT(elapsed, milliseconds(350)) << "parallel: one window, not two";
}

TEST_F(DiscoveryCacheTest, FreshResultIsReusedAndZeroAgeAsksAgain) {
    std::vector<DiscoveredDevice> devices;
    ASSERT_EQ(cache_->devices(0, DiscoveryCache::kFreshFor, devices), Status::Success);
    const size_t first = discoveries();
    ASSERT_EQ(cache_->devices(0, DiscoveryCache::kFreshFor, devices), Status::Success);
    EXPECT_EQ(discoveries(), first);
    ASSERT_EQ(cache_->devices(0, milliseconds(0), devices), Status::Success);
    EXPECT_EQ(discoveries(), first + 1) << "only the asked adapter: the other is still fresh";
    EXPECT_EQ(cache_->devices(2, DiscoveryCache::kFreshFor, devices), Status::InvalidId);
}

TEST_F(DiscoveryCacheTest, MalformedAnswerIsCountedNotListed) {
    device_->truncateDiscovery = true;
    DiscoveryResult result;
    ASSERT_EQ(discoverDevices(cache_->adapters()[0], {device_->address()}, milliseconds(150), result),
              Status::Success);
    EXPECT_EQ(std::count_if(result.devices.begin(), result.devices.end(),
                            [&](const DiscoveredDevice& d) { return d.answeredFrom == device_->address(); }),
              0);
    EXPECT_GE(result.ignoredReplies, 1u);
}

// 300 cameras answer one discovery at once. Each reply is either listed or counted as dropped by the
// kernel; with the discovery's own buffer none is dropped, with a buffer of a few datagrams most are,
// and what arrived is kept.
TEST_F(DiscoveryCacheTest, EveryReplyIsListedOrCountedAsDropped) {
    constexpr int kCameras = 300;
    device_->discoveryAnswers = kCameras;
    const auto ours = [&](const DiscoveryResult& r) {
        return static_cast<uint64_t>(
            std::count_if(r.devices.begin(), r.devices.end(),
                          [&](const DiscoveredDevice& d) { return d.answeredFrom == device_->address(); }));
    };
    // The window is long enough for the whole burst to arrive on a loaded machine: what is counted here
    // is the accounting, not the timing.
    constexpr milliseconds kWindow(1000);
    DiscoveryResult small;
    ASSERT_EQ(discoverDevices(cache_->adapters()[0], {device_->address()}, kWindow, small, 4096),
              Status::Success);
    // A 4 KiB buffer holds a few replies: most of a burst is dropped, unless a busy machine spreads the
    // burst so that the reader keeps up. Either way every reply is listed or counted.
    EXPECT_GT(ours(small), 0u) << "what arrived is kept";
    if (small.kernelDrops == 0) {
        EXPECT_EQ(ours(small), static_cast<uint64_t>(kCameras)) << "nothing dropped, so everything listed";
    }
    // Other rooms' cameras on loopback answer too and may take or lose places: at least ours add up.
    EXPECT_GE(ours(small) + small.kernelDrops, static_cast<uint64_t>(kCameras));

    UdpSocket probe;
    ASSERT_EQ(UdpSocket::open({0x7F000001, 0}, probe), Status::Success);
    if (probe.setReceiveBuffer(kDiscoveryReceiveBuffer) < kDiscoveryReceiveBuffer) {
        GTEST_SKIP() << "net.core.rmem_max caps the discovery buffer here (needs CAP_NET_ADMIN to exceed it)";
    }
    DiscoveryResult full;
    ASSERT_EQ(discoverDevices(cache_->adapters()[0], {device_->address()}, kWindow, full), Status::Success);
    EXPECT_EQ(full.kernelDrops, 0u);
    EXPECT_EQ(ours(full), static_cast<uint64_t>(kCameras));
}

} // namespace
} // namespace corvan
