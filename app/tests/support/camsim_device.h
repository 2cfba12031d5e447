// Opening a simulated camera through the real producer, as the application's tests against camsim do.
#pragma once

#include "device/producer.h"

#include <camsim/simulator.h>
#include <optional>
#include <string>

namespace varda::testing {

// A camera of one test program at 127.<program>.<block>.1 with the MAC 02CA<program><block>0001: each
// program has its own second octet and each of its tests its own block, since the tests run in parallel
// processes. The rest of the options are the simulator's defaults.
camsim::CameraOptions camsimCamera(int program, int block, const std::string& model);

// Starts a simulator of this one camera, after pointing the producer at loopback and at the camera's
// address; empty on success, otherwise why it cannot run (the test then skips).
std::string startCamsim(std::optional<camsim::Simulator>& simulator, const camsim::CameraOptions& options);

// Opens the producer and the camera of these options on the loopback interface with control access,
// then closes the interface again. Reports a failed step as a fatal test failure (check HasFatalFailure);
// the handles opened so far are left in producerHandle and device for the caller to close.
void openCamsimDevice(Producer& producer, const camsim::CameraOptions& options, GcHandle& producerHandle,
                      GcHandle& device);

// Closes what openCamsimDevice opened (a handle of 0 was never opened).
void closeCamsimDevice(Producer& producer, GcHandle producerHandle, GcHandle device);

} // namespace varda::testing
