// Opening a simulated camera through the real producer, as the application's tests against camsim do.
#pragma once

#include "device/producer.h"

#include <camsim/simulator.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace varda::testing {

// A camera of one test program at 127.<program>.<block>.1 with the MAC 02CA<program><block>0001: each
// program has its own second octet and each of its tests its own block, since the tests run in parallel
// processes. The rest of the options are the simulator's defaults.
camsim::CameraOptions camsimCamera(int program, int block, const std::string& model);

// Whether this test process has a network namespace of its own (scripts/in-own-network, the OWN_NETWORK
// tests): there no other program holds a loopback address, so a camera that cannot start is a fault.
inline bool inOwnNetwork() {
    const char* own = std::getenv("KIT_OWN_NETWORK");
    return own != nullptr && std::string_view(own) == "1";
}

// Ends the test for a simulated camera that cannot start: a failure in a network of its own, a skip in the
// host's, where another program may hold the address.
#define VARDA_CAMSIM_CANNOT_START(why)                                                                       \
    do {                                                                                                     \
        if (::varda::testing::inOwnNetwork())                                                                \
            FAIL() << (why);                                                                                 \
        GTEST_SKIP() << (why);                                                                               \
    } while (false)

// Starts a simulator of this one camera, after pointing the producer at loopback and at the camera's
// address; empty on success, otherwise why it cannot run (VARDA_CAMSIM_CANNOT_START).
std::string startCamsim(std::optional<camsim::Simulator>& simulator, const camsim::CameraOptions& options);

// Opens the producer and the camera of these options on the loopback interface with control access,
// then closes the interface again. Reports a failed step as a fatal test failure (check HasFatalFailure);
// the handles opened so far are left in producerHandle and device for the caller to close.
void openCamsimDevice(Producer& producer, const camsim::CameraOptions& options, GcHandle& producerHandle,
                      GcHandle& device);

// Closes what openCamsimDevice opened (a handle of 0 was never opened).
void closeCamsimDevice(Producer& producer, GcHandle producerHandle, GcHandle device);

} // namespace varda::testing
