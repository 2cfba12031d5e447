// Keeps control privilege of a device alive: reads 0x0A00 every third of the device's heartbeat time-out,
// as long as the producer's HeartBeatMgmt is Enabled, and notices when control is gone.
//
// A failed beat is tried again at once, and again, until the device's time-out has passed since it last
// answered; a device that answers twice that we no longer hold control (or refuses the read) has lost us
// at once. Either way `onLost` is called once, on the heartbeat thread, and the beat ends.
//
// Control held says nothing of who holds it: once ours expired (beats held up by a stopped process, a
// suspended host, HeartBeatMgmt off, a link that dropped them), another application may have taken it, and
// the privilege reads the same. So every beat that finds control held also reads who the device says holds
// it (primary application address and port) and compares that with what it said right after we took
// control; a different holder counts as an answer that control is not ours. Every beat rather than only
// late ones, because a beat cannot tell how long the device went without hearing from us (a suspended host
// stops our clock, not the device's), and two more register reads a beat are cheap. A device without these
// registers is judged by the privilege alone.
//
// Thread: one std::jthread, owned by this object, started by the constructor and stopped (stop token plus
// condition variable) and joined by the destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace corvan {

class ControlChannel;
class ProducerSettings;

// The application the device says holds control, as the device sees it.
struct ControlHolder {
    uint32_t address{0};
    uint16_t port{0};
    bool operator==(const ControlHolder&) const = default;
};

// Reads the primary application's address and port; nullopt when the device does not answer them.
std::optional<ControlHolder> readControlHolder(ControlChannel& channel);

// Why a device with control was lost.
enum class DeviceLoss {
    ControlLost,  // the device says we no longer hold control (released, expired, taken by another)
    NotAnswering, // no answer for the device's whole heartbeat time-out
};

class Heartbeat {
public:
    using LostHandler = std::function<void(DeviceLoss)>;

    // `us`: the holder the device named right after we took control; nullopt when it named none.
    Heartbeat(std::shared_ptr<ControlChannel> channel, std::shared_ptr<const ProducerSettings> settings,
              std::chrono::milliseconds deviceTimeout, std::optional<ControlHolder> us, LostHandler onLost);
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    uint64_t beats() const { return beats_.load(std::memory_order_relaxed); }
    // The device's heartbeat time-out changed (a write to 0x0938): beat every third of the new one.
    void setDeviceTimeout(std::chrono::milliseconds timeout);

private:
    void run(const std::stop_token& stop);
    // Waits `interval` or until stopped or the interval changes; false when stopped.
    bool waitFor(const std::stop_token& stop, std::chrono::milliseconds interval);
    // The control the device reports is another application's.
    bool heldByAnother();

    std::shared_ptr<ControlChannel> channel_;
    std::shared_ptr<const ProducerSettings> settings_;
    const std::optional<ControlHolder> us_;
    LostHandler onLost_;
    static std::chrono::milliseconds intervalFor(std::chrono::milliseconds timeout);
    // Written by any thread through setDeviceTimeout, read by the beat.
    std::atomic<int64_t> timeoutMs_;
    std::atomic<int64_t> intervalMs_;
    std::atomic<uint64_t> beats_{0};
    std::mutex mutex_; // with wake_: lets the destructor interrupt the wait at once
    std::condition_variable_any wake_;
    std::jthread thread_; // last
};

} // namespace corvan
