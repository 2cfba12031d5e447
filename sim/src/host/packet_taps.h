// Whether any packet socket (a capture such as tcpdump, or a receiver's raw fast path) is open in this
// network namespace: such a socket sees a segmentation-offloaded send as one super-packet.
#pragma once

namespace camsim::host {

// Reads /proc/net/packet without allocating; true when it cannot tell.
bool packetSocketsOpen();

} // namespace camsim::host
