// DeviceHandleRegistry: which device handles the camera windows use; the last window closes its device.
#pragma once

#include "device/producer.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>

namespace varda {

// Process-wide: one entry per existing camera window, for its device, so that the stream windows of one
// device share its handle. Taken by camera window construction and destruction on the GUI thread; the
// main window's registry lock, when held too, is always taken first. A window's reconnect thread asks
// for replacements.
class DeviceHandleRegistry {
public:
    static DeviceHandleRegistry& instance();

    DeviceHandleRegistry(const DeviceHandleRegistry&) = delete;
    DeviceHandleRegistry& operator=(const DeviceHandleRegistry&) = delete;

    void add(GcHandle device);
    // Removes one entry of device; when none is left, closes the device with DevClose.
    void remove(Producer& producer, GcHandle device);
    std::size_t users(GcHandle device) const;

    // A window whose device was lost moves to the handle its device was opened again under: one entry
    // leaves lost (which closes when none is left) and joins reopened. While other windows still use
    // lost, replacement(lost) gives them reopened, so that they take it up instead of opening the
    // device once more. Any thread.
    void replace(Producer& producer, GcHandle lost, GcHandle reopened);
    std::optional<GcHandle> replacement(GcHandle lost) const;

private:
    DeviceHandleRegistry() = default;

    mutable std::mutex mutex_;                  // guards users_ and replacements_
    std::map<GcHandle, std::size_t> users_;     // device handle -> camera windows on it
    std::map<GcHandle, GcHandle> replacements_; // lost handle still in use -> the handle reopened
};

} // namespace varda
