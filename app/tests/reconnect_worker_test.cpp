// ReconnectWorker over a scripted producer: how often it looks for a camera that stays away.
#include "camera/window/reconnect_worker.h"
#include "device/node_maps.h"
#include "support/fake_producer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace varda {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Each look ends in a discovery (TLGetNumDevices) that takes a while. Were the interval counted from a
// look's start, the next look would follow the last one's end early and get the producer's kept answer
// of the look before; it must wait a whole interval after the end.
TEST(ReconnectWorkerLooks, TheNextLookWaitsAWholeIntervalAfterTheLastOneEnded) {
    constexpr milliseconds kDiscovery{300};
    testing::FakeProducer producer;
    producer.interfaces.push_back(testing::FakeInterface{"lo", {}}); // the camera is away
    std::mutex mutex;
    std::vector<Clock::time_point> looks;
    producer.onCall = [&](const std::string& call) {
        if (call != "TLGetNumDevices")
            return;
        {
            const std::lock_guard lock(mutex);
            looks.push_back(Clock::now());
        }
        std::this_thread::sleep_for(kDiscovery);
    };
    GcHandle producerHandle = 0;
    ASSERT_EQ(producer.TLOpen(producerHandle), kGcSuccess);
    NodeMaps maps(producer, producerHandle, 0);
    {
        ReconnectWorker worker(producer, producerHandle, maps, [] {});
        worker.lookFor("0011223344AA", 42,
                       [](const std::string&, const std::string&) { return GcHandle{0}; });
        std::this_thread::sleep_for(milliseconds(3200));
    }
    const std::lock_guard lock(mutex);
    ASSERT_GE(looks.size(), 2u) << "it went on looking";
    for (std::size_t i = 1; i < looks.size(); ++i)
        EXPECT_GE(looks[i] - looks[i - 1], ReconnectWorker::kLookInterval + kDiscovery - milliseconds(5))
            << "look " << i << " came "
            << std::chrono::duration_cast<milliseconds>(looks[i] - looks[i - 1]).count()
            << " ms after the one before";
}

} // namespace
} // namespace varda
