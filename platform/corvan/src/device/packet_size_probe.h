// The largest stream packet size that reaches this host, found with the device's test packets.
#pragma once

#include "gvcp/control_channel.h"
#include "gvcp/udp_socket.h"

#include <chrono>
#include <cstdint>

namespace corvan {

struct PacketSizeProbe {
    uint32_t packetSize{0}; // the size the channel streams with now (IP datagram bytes)
    bool found{false};      // true when test packets told it; false: the device sent none, its size stands
};

// Asks the device for test packets (GevSCPSFireTestPacket, never fragmented) on stream channel
// `channel`, which already streams to `socket`. Keeps the configured size when its test packet arrives;
// otherwise bisects between the smallest size GigE Vision allows and the configured size (at most the
// adapter's MTU) for the largest that arrives, writes it to the device and returns it. A device that
// sends no test packet at any size keeps its register as it was. Each size whose packet does not come is
// waited for `wait`; at most 15 sizes are tried. Runs on the caller's thread, before the stream's receiver
// reads the socket.
PacketSizeProbe negotiatePacketSize(ControlChannel& control, const UdpSocket& socket, uint32_t channel,
                                    uint32_t deviceAddress, uint32_t adapterMtu,
                                    std::chrono::milliseconds wait = std::chrono::milliseconds(150));

} // namespace corvan
