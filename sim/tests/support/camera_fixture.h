// Starts simulated cameras in process on loopback addresses of 127.1.0.0/16 that no other test uses.
#pragma once

#include <camsim/simulator.h>
#include <memory>
#include <string>

namespace camsim::test {

// An address in 127.1.0.0/16 picked from the running test's name.
std::string addressForCurrentTest(unsigned salt = 0);

struct RunningCamera {
    std::unique_ptr<Simulator> simulator;
    std::string address;
};

// Starts one camera with `options` (its address is replaced); retries on another address when the first
// is taken by a test running in parallel, and lets every other failure through.
RunningCamera startCamera(CameraOptions options, unsigned salt = 0);

} // namespace camsim::test
