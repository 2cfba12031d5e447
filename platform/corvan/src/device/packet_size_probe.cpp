// Packet-size negotiation: one test packet per size tried, bisecting towards the largest that arrives.
#include "device/packet_size_probe.h"

#include "gvsp/gvsp_packet.h"
#include "wire/bootstrap.h"

#include <algorithm>
#include <array>

namespace corvan {

namespace bootstrap = wire::bootstrap;

namespace {

// IPv4's smallest datagram every link carries: the lowest packet size worth trying.
constexpr uint32_t kSmallestPacket = 576;

// True when the device's test packet of `size` IP bytes arrived before the wait ended. Datagrams of
// another size or sender (a late test packet of a size tried before) are read and passed over.
bool testPacketArrives(ControlChannel& control, const UdpSocket& socket, uint32_t channel,
                       uint32_t deviceAddress, uint32_t size, std::chrono::milliseconds wait) {
    const uint32_t ask = size | bootstrap::kPacketSizeFireTestPacket | bootstrap::kPacketSizeDoNotFragment;
    if (!ok(control.writeRegister(bootstrap::streamChannelRegister(channel, bootstrap::kScpsPacketSize),
                                  ask))) {
        return false; // a size the device does not take
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::array<uint8_t, 65536> datagram;
    for (;;) {
        size_t length = 0;
        Endpoint from{};
        if (!ok(socket.receiveBefore(datagram, length, from, deadline))) {
            return false;
        }
        if (from.address == deviceAddress && length + gvsp::kIpUdpOverhead == size &&
            gvsp::parseHeader({datagram.data(), length})) {
            return true;
        }
    }
}

} // namespace

PacketSizeProbe negotiatePacketSize(ControlChannel& control, const UdpSocket& socket, uint32_t channel,
                                    uint32_t deviceAddress, uint32_t adapterMtu,
                                    std::chrono::milliseconds wait) {
    const uint32_t address = bootstrap::streamChannelRegister(channel, bootstrap::kScpsPacketSize);
    uint32_t configuredRegister = 0;
    if (!ok(control.readRegister(address, configuredRegister))) {
        return {};
    }
    const uint32_t configured = configuredRegister & bootstrap::kPacketSizeMask;
    const uint32_t flags = configuredRegister & bootstrap::kPacketSizeDoNotFragment;
    // Sizes in steps of four bytes, as devices take them.
    const uint32_t upper = std::min(configured, adapterMtu) & ~3u;
    const auto settle = [&](uint32_t size) {
        (void)control.writeRegister(address, size | flags);
        return PacketSizeProbe{size, true};
    };
    if (upper >= kSmallestPacket && testPacketArrives(control, socket, channel, deviceAddress, upper, wait)) {
        return settle(upper);
    }
    if (upper <= kSmallestPacket ||
        !testPacketArrives(control, socket, channel, deviceAddress, kSmallestPacket, wait)) {
        (void)control.writeRegister(address, configuredRegister & ~bootstrap::kPacketSizeFireTestPacket);
        return {configured, false};
    }
    uint32_t good = kSmallestPacket; // arrives
    uint32_t bad = upper;            // does not
    for (int tries = 2; tries < 15 && bad - good > 4; ++tries) {
        const uint32_t middle = (good + (bad - good) / 2) & ~3u;
        if (middle <= good || middle >= bad) {
            break;
        }
        (testPacketArrives(control, socket, channel, deviceAddress, middle, wait) ? good : bad) = middle;
    }
    return settle(good);
}

} // namespace corvan
