// ForceIP send and its unexamined reply wait.
#include "gvcp/force_ip.h"

#include <array>

namespace wendal {

namespace {

constexpr int kFurtherReads = 100;

} // namespace

bool ForceIP(const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway, RequestIdCounter& ids,
             std::span<const BroadcastOutlet> outlets, PollWaiter& waiter) {
    const auto command = gvcp::buildForceIpCmd(ids.take(), mac, ip, mask, gateway);
    // One socket sends and listens, so a reply can never arrive before anyone is listening on its port.
    UdpSocket socket = UdpSocket::open();
    static_cast<void>(socket.enableBroadcast());
    static_cast<void>(socket.bind(Endpoint{0, 0}));
    bool sent = false;
    for (const BroadcastOutlet& outlet : outlets) {
        sent = socket.sendTo(outlet.destination, command, outlet.interfaceIndex, outlet.source) || sent;
    }
    if (ip == 0) {
        return sent;
    }
    std::array<std::uint8_t, gvcp::kReplySlotSize> reply{};
    for (int read = 0; read <= kFurtherReads; ++read) {
        const Datagram datagram = socket.receive(reply);
        if (datagram.status != Datagram::Status::WouldBlock || datagram.truncated) {
            return sent;
        }
        if (read < kFurtherReads) {
            waiter.wait();
        }
    }
    return sent;
}

} // namespace wendal
