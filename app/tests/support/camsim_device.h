// Opening a simulated camera through the real producer, as the application's tests against camsim do.
#pragma once

#include "device/producer.h"

#include <camsim/simulator.h>

namespace varda::testing {

// Opens the producer and the camera of these options on the loopback interface with control access,
// then closes the interface again. Reports a failed step as a fatal test failure (check HasFatalFailure);
// the handles opened so far are left in producerHandle and device for the caller to close.
void openCamsimDevice(Producer& producer, const camsim::CameraOptions& options, GcHandle& producerHandle,
                      GcHandle& device);

} // namespace varda::testing
