// Discovery rounds: every stale adapter is asked at once, and a fresh result is reused.
#include "discovery/discovery_cache.h"
#include "discovery/discovery_client.h"
#include "discovery/network_interface.h"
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

} // namespace
} // namespace corvan
