// What one stream channel must do for one frame: a snapshot of its registers taken under the state lock.
#pragma once

#include "net/endpoint.h"

#include <camsim/test_pattern.h>
#include <cstdint>

namespace camsim {

struct StreamJob {
    uint32_t sourceAddress{0}; // the camera's current address
    net::Endpoint destination; // SCDA:SCP
    uint32_t packetSize{1500}; // SCPS size: IP and UDP headers included
    bool doNotFragment{false};
    uint32_t delayNs{0}; // SCPD in ticks of the 1 GHz timestamp clock
    bool extendedIds{false};
    FrameGeometry geometry;
    uint64_t timestamp{0};
};

} // namespace camsim
