// Interface: its snapshot of the producer's discovery results.
#include "discovery/interface_session.h"

namespace corvan {

InterfaceSession::InterfaceSession(std::shared_ptr<DiscoveryCache> cache, size_t adapterIndex,
                                   uint32_t systemHandle)
    : cache_(std::move(cache)), index_(adapterIndex), systemHandle_(systemHandle) {}

Status InterfaceSession::discover() {
    std::vector<DiscoveredDevice> devices;
    uint64_t drops = 0;
    if (Status s = cache_->devices(index_, DiscoveryCache::kFreshFor, devices, &drops); !ok(s)) {
        return s;
    }
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
    drops_ = drops;
    return Status::Success;
}

uint64_t InterfaceSession::discoveryDrops() const {
    std::lock_guard lock(mutex_);
    return drops_;
}

Status InterfaceSession::deviceCount(uint32_t& count) {
    if (Status s = discover(); !ok(s)) {
        return s;
    }
    std::lock_guard lock(mutex_);
    count = static_cast<uint32_t>(devices_.size());
    return Status::Success;
}

Status InterfaceSession::deviceName(uint32_t index, std::string& name) const {
    std::lock_guard lock(mutex_);
    if (index >= devices_.size()) {
        return Status::InvalidId;
    }
    name = devices_[index].name();
    return Status::Success;
}

Status InterfaceSession::deviceInfo(uint32_t index, int32_t id, std::string& text) const {
    std::lock_guard lock(mutex_);
    if (index >= devices_.size()) {
        return Status::InvalidId;
    }
    return devices_[index].infoText(id, text) ? Status::Success : Status::InvalidId;
}

std::optional<DiscoveredDevice> InterfaceSession::findDevice(const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (const DiscoveredDevice& d : devices_) {
        if (d.matches(key)) {
            return d;
        }
    }
    return std::nullopt;
}

} // namespace corvan
