// GVCP DISCOVERY on one adapter: broadcast plus unicast probes, answers collected for a short window.
#pragma once

#include "discovery/discovered_device.h"
#include "discovery/network_interface.h"
#include "handles/status.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace corvan {

struct DiscoveryResult {
    std::vector<DiscoveredDevice> devices; // one per MAC, in order of first answer
    uint64_t ignoredReplies{0};            // malformed, foreign or of another request
};

inline constexpr std::chrono::milliseconds kDiscoveryWindow{200};

// Asks on `adapter`: its subnet broadcast and 255.255.255.255 (loopback: 127.255.255.255 and 127.0.0.1),
// and every address of `unicast` that the kernel routes through this adapter. Blocks for `window`.
[[nodiscard]] Status discoverDevices(const NetworkInterface& adapter, const std::vector<uint32_t>& unicast,
                                     std::chrono::milliseconds window, DiscoveryResult& result);

// The source address the kernel would use to reach `destination` (0 when there is no route).
uint32_t routeSourceFor(uint32_t destination);

} // namespace corvan
