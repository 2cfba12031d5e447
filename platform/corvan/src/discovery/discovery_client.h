// GVCP DISCOVERY on one adapter: broadcast plus unicast probes, answers collected for a short window.
#pragma once

#include "discovery/discovered_device.h"
#include "discovery/network_interface.h"
#include "handles/status.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvan {

struct DiscoveryResult {
    std::vector<DiscoveredDevice> devices; // one per MAC, in order of first answer
    uint64_t ignoredReplies{0};            // malformed, foreign or of another request
    uint64_t kernelDrops{0};               // replies the kernel dropped: the socket's buffer was full
};

// Room for the replies of at least 256 cameras per adapter, each answering the subnet and the limited
// broadcast, at the kernel's accounting of a few KiB per small datagram.
inline constexpr size_t kDiscoveryReceiveBuffer = 4u << 20;

inline constexpr std::chrono::milliseconds kDiscoveryWindow{200};

// Asks on `adapter`: its subnet broadcast and 255.255.255.255 (loopback: 127.255.255.255 and 127.0.0.1),
// and every address of `unicast` that the kernel routes through this adapter. Blocks for `window`,
// reading replies as they come; what the kernel dropped meanwhile is counted in result.kernelDrops.
// `receiveBuffer` is what the socket asks the kernel for.
[[nodiscard]] Status discoverDevices(const NetworkInterface& adapter, const std::vector<uint32_t>& unicast,
                                     std::chrono::milliseconds window, DiscoveryResult& result,
                                     size_t receiveBuffer = kDiscoveryReceiveBuffer);

// The source address the kernel would use to reach `destination` (0 when there is no route).
uint32_t routeSourceFor(uint32_t destination);

} // namespace corvan
