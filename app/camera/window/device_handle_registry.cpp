// DeviceHandleRegistry: which device handles the camera windows use; the last window closes its device.
#include "camera/window/device_handle_registry.h"

namespace varda {

DeviceHandleRegistry& DeviceHandleRegistry::instance() {
    static DeviceHandleRegistry registry;
    return registry;
}

void DeviceHandleRegistry::add(GcHandle device) {
    const std::lock_guard lock(mutex_);
    ++users_[device];
}

void DeviceHandleRegistry::remove(Producer& producer, GcHandle device) {
    const std::lock_guard lock(mutex_);
    const auto found = users_.find(device);
    if (found == users_.end())
        return;
    if (--found->second == 0) {
        users_.erase(found);
        // Closed under the lock, so that no window can take the handle up again while it goes.
        producer.DevClose(device);
    }
}

std::size_t DeviceHandleRegistry::users(GcHandle device) const {
    const std::lock_guard lock(mutex_);
    const auto found = users_.find(device);
    return found == users_.end() ? 0 : found->second;
}

} // namespace varda
