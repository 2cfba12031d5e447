// An open device (DEV handle): its control channel, control privilege with its heartbeat, its identity
// from discovery, the data streams created on it, and its module event (the device was lost).
//
// Thread-safe: the control channel serialises its own transactions; streamsMutex_ guards streams_;
// eventMutex_ guards the event. The heartbeat thread marks the device lost. Lock order: streamsMutex_ is
// never held while a stream's locks or eventMutex_ are taken.
#pragma once

#include "discovery/discovered_device.h"
#include "discovery/network_interface.h"
#include "handles/handle_table.h"
#include "handles/status.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvan {

class ControlChannel;
class Heartbeat;
enum class DeviceLoss;
class ProducerSettings;
class Stream;

// The module event of a device: why it was lost, what its calls return from then on, and when
// (CLOCK_MONOTONIC nanoseconds) the producer noticed.
struct DeviceEvent {
    DeviceLoss loss{};
    Status code{Status::Success};
    uint64_t noticedNs{0};
};

class Device final : public Object, public std::enable_shared_from_this<Device> {
public:
    static constexpr ObjectKind kKind = ObjectKind::Device;
    ObjectKind kind() const override { return kKind; }

    // Opens the control channel and, with CORVAN_ACCESS_CONTROL, asks for control access; a refusal leaves
    // the device open for reading and monitoring.
    [[nodiscard]] static Status open(const DiscoveredDevice& record, const NetworkInterface& adapter,
                                     int32_t flags, std::shared_ptr<ProducerSettings> settings,
                                     std::shared_ptr<Device>& out);

    Device(const DiscoveredDevice& record, const NetworkInterface& adapter,
           std::shared_ptr<ControlChannel> channel, std::shared_ptr<ProducerSettings> settings);
    ~Device() override;

    Status info(int32_t id, std::string& text) const;
    Status read(uint64_t address, std::span<uint8_t> out, size_t& done);
    Status write(uint64_t address, std::span<const uint8_t> data, size_t& done);
    Status descriptionUrl(std::string& url);
    Status createStream(uint32_t index, uint32_t& handle);
    // Closes every stream, stops the heartbeat and gives control back.
    void close();

    // The module event (CORVAN_EVENT_MODULE): one per device.
    Status registerEvent(int eventFd, uint32_t& eventHandle);
    Status unregisterEvent(uint32_t eventHandle);
    Status takeEvent(DeviceEvent& out);

    // Heartbeat thread: control is gone. Every later device call fails at once, running streams end
    // their acquisition, and the event tells the client.
    void markLost(DeviceLoss why);

    bool controlHeld() const { return controlHeld_.load(); }
    const DiscoveredDevice& record() const { return record_; }

private:
    Status takeControl();

    DiscoveredDevice record_;
    NetworkInterface adapter_;
    std::shared_ptr<ControlChannel> channel_;
    std::shared_ptr<ProducerSettings> settings_;
    std::atomic<bool> controlHeld_{false}; // set in open(), cleared by close(); read by stream creation

    mutable std::mutex streamsMutex_; // guards streams_, opening_, closed_ and heartbeat_
    std::vector<std::pair<uint32_t, std::weak_ptr<Stream>>> streams_;
    std::vector<uint32_t> opening_; // stream channels a createStream call is setting up now
    bool closed_{false};

    std::mutex eventMutex_; // guards the members below up to heartbeat_
    int eventFd_{-1};
    uint32_t eventHandle_{0};
    std::optional<DeviceEvent> pendingEvent_;

    std::unique_ptr<Heartbeat> heartbeat_; // last: stops before the channel it uses
};

} // namespace corvan
