// Producer object: child bookkeeping.
#include "api/system.h"

#include "device/device.h"
#include "discovery/interface_session.h"

#include <algorithm>

namespace corvan {

System::System(std::vector<NetworkInterface> interfaces)
    : settings_(std::make_shared<ProducerSettings>()),
      discovery_(std::make_shared<DiscoveryCache>(std::move(interfaces))) {}

std::shared_ptr<DiscoveryCache> System::discovery() const {
    std::lock_guard lock(discoveryMutex_);
    return discovery_;
}

namespace {
bool sameAdapters(const std::vector<NetworkInterface>& a, const std::vector<NetworkInterface>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const NetworkInterface& x, const NetworkInterface& y) {
            return x.ifIndex == y.ifIndex && x.displayName() == y.displayName() && x.mtu == y.mtu;
        });
}
} // namespace

std::shared_ptr<DiscoveryCache> System::refreshInterfaces() {
    auto adapters = listNetworkInterfaces(interfaceAllowListFromEnvironment());
    std::lock_guard lock(discoveryMutex_);
    if (!sameAdapters(adapters, discovery_->adapters())) {
        discovery_ = std::make_shared<DiscoveryCache>(std::move(adapters));
    }
    return discovery_;
}

System::~System() {
    close();
}

bool System::addInterface(uint32_t handle, const std::shared_ptr<Object>& session) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    std::erase_if(interfaces_, [](const auto& entry) {
        return HandleTable::global().find<InterfaceSession>(entry.first) == nullptr;
    });
    interfaces_.emplace_back(handle, session);
    return true;
}

Status System::reserveDevice(const std::array<uint8_t, 6>& mac) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [handle, weak] : devices_) {
        if (HandleTable::global().find<Device>(handle) != nullptr) {
            // A lost handle holds nothing: the camera that came back may be opened again beside it.
            if (const auto device = weak.lock();
                device && device->record().info.mac == mac && !device->lost()) {
                return Status::AccessDenied;
            }
        }
    }
    return Status::Success;
}

bool System::addDevice(uint32_t handle, const std::shared_ptr<Device>& device) {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return false;
    }
    devices_.emplace_back(handle, device);
    return true;
}

void System::close() {
    std::vector<std::pair<uint32_t, std::weak_ptr<Object>>> interfaces;
    std::vector<std::pair<uint32_t, std::weak_ptr<Device>>> devices;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        interfaces.swap(interfaces_);
        devices.swap(devices_);
    }
    // A handle closes only while it still names this producer's object, never a newer one in its slot.
    for (const auto& [handle, weak] : interfaces) {
        if (const auto session = weak.lock()) {
            (void)HandleTable::global().remove(handle, ObjectKind::Interface, session.get());
        }
    }
    for (auto& [handle, weak] : devices) {
        if (const auto device = weak.lock()) {
            (void)HandleTable::global().remove(handle, ObjectKind::Device, device.get());
            device->close();
        }
    }
}

} // namespace corvan
