// DeviceHandleRegistry: which device handles the camera windows use; the last window closes its device.
#pragma once

#include "device/producer.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace varda {

// Process-wide: one entry per existing camera window, for its device, so that the stream windows of one
// device share its handle. Taken by camera window construction and destruction on the GUI thread; the
// main window's registry lock, when held too, is always taken first.
class DeviceHandleRegistry {
public:
    static DeviceHandleRegistry& instance();

    DeviceHandleRegistry(const DeviceHandleRegistry&) = delete;
    DeviceHandleRegistry& operator=(const DeviceHandleRegistry&) = delete;

    void add(GcHandle device);
    // Removes one entry of device; when none is left, closes the device with DevClose.
    void remove(Producer& producer, GcHandle device);
    std::size_t users(GcHandle device) const;

private:
    DeviceHandleRegistry() = default;

    mutable std::mutex mutex_;              // guards users_
    std::map<GcHandle, std::size_t> users_; // device handle -> camera windows on it
};

} // namespace varda
