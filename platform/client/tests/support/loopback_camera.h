// Simulated cameras for this room's tests through the real producer: loopback addresses of 127.7.0.0/16
// (one /24 per test process), and discovery that asks only them.
#pragma once

#include <camsim/simulator.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace client::testing {

inline std::string testAddress(unsigned host) {
    return "127.7." + std::to_string(static_cast<unsigned>(::getpid()) % 250U + 1U) + "." +
           std::to_string(host);
}

// The loopback interface only, and unicast discovery to these addresses only: other processes' cameras on
// loopback stay unseen.
inline void discoverOnly(const std::string& addresses) {
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    ::setenv("CORVAN_DISCOVERY_BROADCAST", "0", 1);
    ::setenv("CORVAN_DISCOVERY_ADDRESSES", addresses.c_str(), 1);
}

// A small camera started at address, or null when the address is taken (the caller skips); whyNot says so.
inline std::unique_ptr<camsim::Simulator> startSmallCamera(camsim::CameraOptions options,
                                                           std::string& whyNot) {
    options.width = 64;
    options.height = 48;
    auto camera = std::make_unique<camsim::Simulator>(std::vector<camsim::CameraOptions>{options});
    try {
        camera->start();
    } catch (const camsim::AddressInUse& e) {
        whyNot = std::string("the test address is taken: ") + e.what();
        return nullptr;
    }
    return camera;
}

} // namespace client::testing
