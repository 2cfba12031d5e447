// Keeps control privilege of a device alive: reads 0x0A00 every third of the device's heartbeat time-out,
// as long as the producer's HeartBeatMgmt is Enabled.
//
// Thread: one std::jthread, owned by this object, started by the constructor and stopped (stop token plus
// condition variable) and joined by the destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace corvan {

class ControlChannel;
class ProducerSettings;

class Heartbeat {
public:
    Heartbeat(std::shared_ptr<ControlChannel> channel, std::shared_ptr<const ProducerSettings> settings,
              std::chrono::milliseconds deviceTimeout);
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    uint64_t beats() const { return beats_.load(std::memory_order_relaxed); }
    // The device's heartbeat time-out changed (a write to 0x0938): beat every third of the new one.
    void setDeviceTimeout(std::chrono::milliseconds timeout);

private:
    void run(const std::stop_token& stop);

    std::shared_ptr<ControlChannel> channel_;
    std::shared_ptr<const ProducerSettings> settings_;
    static std::chrono::milliseconds intervalFor(std::chrono::milliseconds timeout);
    std::atomic<int64_t> intervalMs_; // written by any thread through setDeviceTimeout, read by the beat
    std::atomic<uint64_t> beats_{0};
    std::mutex mutex_; // with wake_: lets the destructor interrupt the wait at once
    std::condition_variable_any wake_;
    std::jthread thread_; // last
};

} // namespace corvan
