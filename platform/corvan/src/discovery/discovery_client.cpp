// Discovery requests and the collection of their acknowledges.
#include "discovery/discovery_client.h"

#include "gvcp/gvcp_packet.h"
#include "gvcp/udp_socket.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace corvan {

using namespace std::chrono;

uint32_t routeSourceFor(uint32_t destination) {
    UdpSocket probe;
    if (!ok(UdpSocket::open({0, 0}, probe)) || !ok(probe.connect({destination, gvcp::kPort}))) {
        return 0;
    }
    return probe.localEndpoint().address;
}

namespace {

// Request ids differ between concurrent discoveries so their answers are told apart.
uint16_t nextDiscoveryId() {
    static constinit std::atomic<uint16_t> counter{0};
    uint16_t id = 0;
    while (id == 0) {
        id = static_cast<uint16_t>(counter.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    return id;
}

} // namespace

Status discoverDevices(const NetworkInterface& adapter, const std::vector<uint32_t>& unicast,
                       milliseconds window, DiscoveryResult& result, size_t receiveBuffer) {
    result = {};
    UdpSocket socket;
    if (Status s = UdpSocket::open({adapter.address, 0}, socket); !ok(s)) {
        return s;
    }
    (void)socket.enableBroadcast();
    // A buffer the kernel caps below this (net.core.rmem_max) shows as kernelDrops in a large network.
    (void)socket.setReceiveBuffer(receiveBuffer);
    const uint16_t id = nextDiscoveryId();
    const gvcp::CommandBuffer request = gvcp::makeDiscovery(id);

    const bool broadcast = discoveryBroadcastFromEnvironment();
    std::vector<uint32_t> targets;
    if (!broadcast) {
        // only the listed addresses below
    } else if (adapter.loopback) {
        targets = {0x7FFFFFFF, 0x7F000001};
    } else if (adapter.broadcast != 0) {
        targets = {adapter.broadcast};
    }
    for (const uint32_t address : unicast) {
        if (routeSourceFor(address) == adapter.address &&
            std::find(targets.begin(), targets.end(), address) == targets.end()) {
            targets.push_back(address);
        }
    }
    bool sentAny = false;
    for (const uint32_t target : targets) {
        sentAny |= ok(socket.sendTo({target, gvcp::kPort}, request.view()));
    }
    if (broadcast && !adapter.loopback) {
        // The limited broadcast must leave through this adapter, not the default route's.
        sentAny |= ok(socket.sendToVia({0xFFFFFFFF, gvcp::kPort}, request.view(), adapter.ifIndex));
    }
    if (!sentAny) {
        return Status::Success; // nothing could be asked (no route): no devices, not a failure
    }

    std::array<uint8_t, 1500> reply{};
    const auto deadline = steady_clock::now() + window;
    while (true) {
        size_t length = 0;
        Endpoint from;
        if (!ok(socket.receiveBefore(reply, length, from, deadline))) {
            break; // the window is over (or the socket failed: keep what was found)
        }
        const auto ack = gvcp::parseAck({reply.data(), length});
        if (!ack || from.port != gvcp::kPort || ack->header.ackId != id ||
            ack->header.answer != gvcp::command::DiscoveryAck || ack->header.status != 0) {
            ++result.ignoredReplies;
            continue;
        }
        auto info = gvcp::parseDiscoveryAck(ack->payload);
        if (!info) {
            ++result.ignoredReplies;
            continue;
        }
        const bool known = std::any_of(result.devices.begin(), result.devices.end(),
                                       [&](const DiscoveredDevice& d) { return d.info.mac == info->mac; });
        if (!known) {
            result.devices.push_back({std::move(*info), from.address});
        }
    }
    result.kernelDrops = socket.kernelDrops();
    return Status::Success;
}

} // namespace corvan
