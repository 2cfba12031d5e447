// The producer (TL handle): the interface list taken at open, the producer's register space, and every
// interface and device opened through it, so that TLClose closes them all.
//
// Thread-safe: mutex_ guards the child lists; the interface list never changes after construction.
#pragma once

#include "api/producer_settings.h"
#include "discovery/discovery_cache.h"
#include "discovery/network_interface.h"
#include "handles/handle_table.h"
#include "handles/status.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace corvan {

class Device;

class System final : public Object {
public:
    static constexpr ObjectKind kKind = ObjectKind::System;
    ObjectKind kind() const override { return kKind; }

    explicit System(std::vector<NetworkInterface> interfaces);
    ~System() override;

    // The interface list with its discovery results. Open interfaces keep the list they were opened
    // from; a changed adapter list gives a new one.
    std::shared_ptr<DiscoveryCache> discovery() const;
    // Lists the adapters again (TLGetNumInterfaces), so that an adapter that came or went shows.
    std::shared_ptr<DiscoveryCache> refreshInterfaces();
    const std::shared_ptr<ProducerSettings>& settings() const { return settings_; }

    // Both give false once the producer is closed: the caller then closes what it opened.
    [[nodiscard]] bool addInterface(uint32_t handle, const std::shared_ptr<Object>& session);
    // Fails with AccessDenied while a device with this MAC is open on this producer.
    Status reserveDevice(const std::array<uint8_t, 6>& mac);
    [[nodiscard]] bool addDevice(uint32_t handle, const std::shared_ptr<Device>& device);
    // Closes every child.
    void close();
    // Held across reserveDevice, the device's opening and addDevice, so one device is never opened twice.
    std::mutex& openMutex() { return openMutex_; }

private:
    const std::shared_ptr<ProducerSettings> settings_;
    mutable std::mutex discoveryMutex_; // guards discovery_ (the pointer)
    std::shared_ptr<DiscoveryCache> discovery_;
    std::mutex openMutex_; // serialises TLOpenDevice on this producer (see openMutex())
    std::mutex mutex_;     // guards interfaces_, devices_ and closed_
    // Children still open; closed ones are forgotten as new ones come (the application opens and closes
    // interfaces every few seconds).
    std::vector<std::pair<uint32_t, std::weak_ptr<Object>>> interfaces_;
    std::vector<std::pair<uint32_t, std::weak_ptr<Device>>> devices_;
    bool closed_{false};
};

} // namespace corvan
