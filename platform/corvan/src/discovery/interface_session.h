// An open interface (IF handle): one adapter of its producer and the devices its latest discovery found,
// kept as a snapshot so that indexes stay valid between a count and the names.
//
// Thread-safe: mutex_ guards the snapshot; discoveries run in the producer's DiscoveryCache.
#pragma once

#include "discovery/discovered_device.h"
#include "discovery/discovery_cache.h"
#include "discovery/network_interface.h"
#include "handles/handle_table.h"
#include "handles/status.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvan {

class InterfaceSession final : public Object {
public:
    static constexpr ObjectKind kKind = ObjectKind::Interface;
    ObjectKind kind() const override { return kKind; }

    InterfaceSession(std::shared_ptr<DiscoveryCache> cache, size_t adapterIndex, uint32_t systemHandle);

    // Takes the adapter's devices from a discovery younger than DiscoveryCache::kFreshFor, running one
    // (for every stale adapter at once) when there is none.
    Status discover();
    Status deviceCount(uint32_t& count);
    Status deviceName(uint32_t index, std::string& name) const;
    // What the discovery told of device `index`, by CORVAN_DEV_INFO_* id, without opening it.
    Status deviceInfo(uint32_t index, int32_t id, std::string& text) const;
    std::optional<DiscoveredDevice> findDevice(const std::string& key) const;
    // Replies the kernel dropped during the discovery behind the snapshot (0: every reply was read).
    uint64_t discoveryDrops() const;

    const NetworkInterface& adapter() const { return cache_->adapters()[index_]; }
    uint32_t systemHandle() const { return systemHandle_; }

private:
    const std::shared_ptr<DiscoveryCache> cache_;
    const size_t index_;
    const uint32_t systemHandle_;
    mutable std::mutex mutex_; // guards devices_ and drops_
    std::vector<DiscoveredDevice> devices_;
    uint64_t drops_{0};
};

} // namespace corvan
