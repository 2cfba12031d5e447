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
        replacements_.erase(device);
        // Closed under the lock, so that no window can take the handle up again while it goes.
        producer.DevClose(device);
    }
}

void DeviceHandleRegistry::replace(Producer& producer, GcHandle lost, GcHandle reopened) {
    {
        const std::lock_guard lock(mutex_);
        ++users_[reopened];
        const auto found = users_.find(lost);
        if (found != users_.end() && found->second > 1)
            replacements_[lost] = reopened;
    }
    remove(producer, lost);
}

std::optional<GcHandle> DeviceHandleRegistry::replacement(GcHandle lost) const {
    const std::lock_guard lock(mutex_);
    const auto found = replacements_.find(lost);
    if (found == replacements_.end())
        return std::nullopt;
    return found->second;
}

std::size_t DeviceHandleRegistry::users(GcHandle device) const {
    const std::lock_guard lock(mutex_);
    const auto found = users_.find(device);
    return found == users_.end() ? 0 : found->second;
}

} // namespace varda
