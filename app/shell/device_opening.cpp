// Opening a listed device on the producer, as the device tree's record names it.
#include "shell/device_opening.h"

#include "device/gc_error.h"

namespace varda {

namespace {

constexpr std::int32_t kAccessControl = 1;

} // namespace

GcHandle openDevice(Producer& producer, GcHandle producerHandle, const DeviceRecord& record) {
    GcHandle interfaceHandle = 0;
    requireSuccess(producer.TLOpenInterface(producerHandle, record.interfaceName.c_str(), interfaceHandle),
                   "Failed to open interface");
    GcHandle device = 0;
    const GcError opened =
        producer.TLOpenDevice(interfaceHandle, record.deviceName.c_str(), kAccessControl, device);
    if (opened != kGcSuccess) {
        producer.TLCloseInterface(interfaceHandle);
        requireSuccess(opened, "Failed to open device");
    }
    const GcError closed = producer.TLCloseInterface(interfaceHandle);
    if (closed != kGcSuccess) {
        producer.DevClose(device);
        requireSuccess(closed, "Failed to close interface");
    }
    return device;
}

} // namespace varda
