// The producer's device event: the kind a camera window registers on its device handle, and what
// GCGetEventData hands out for it (the producer's CORVAN_DEVICE_EVENT_DATA, field for field).
#pragma once

#include <cstdint>

namespace varda {

inline constexpr std::int32_t kDeviceModuleEvent = 5; // CORVAN_EVENT_MODULE

// One event: the device was lost (the only event a device has). `text` says why: "control lost" or
// "device not answering"; `code` is what every later call on the device returns.
struct DeviceEventData {
    std::uint32_t eventId;
    std::uint32_t reason;
    std::int32_t code;
    std::uint32_t reserved;
    std::uint64_t timestampNs;
    char text[64];
};
static_assert(sizeof(DeviceEventData) == 88, "the producer's layout");

} // namespace varda
