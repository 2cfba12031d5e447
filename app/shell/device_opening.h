// Opening a listed device on the producer, as the device tree's record names it.
#pragma once

#include "device/producer.h"
#include "shell/device_record.h"

namespace varda {

// Opens the record's interface, the device on it (access 1) and closes the interface again; the device
// stays open for the caller. A failing call raises FailureText with its step's text ("Failed to open
// interface", "Failed to open device", "Failed to close interface"); what was opened before it is
// closed again, so that a failed opening leaves nothing open.
GcHandle openDevice(Producer& producer, GcHandle producerHandle, const DeviceRecord& record);

} // namespace varda
