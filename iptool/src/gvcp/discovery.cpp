// Discovery send and reply collection.
#include "gvcp/discovery.h"

#include "gvcp/port_sharing.h"

namespace wendal {

ReplyStore DiscoverOnAdapter(const DiscoveryEndpoints& endpoints, RequestIdCounter& ids, PollWaiter& waiter,
                             std::stop_token stop) {
    ReplyStore store;
    const auto command = gvcp::buildDiscoveryCmd(ids.take());
    // Sending and collecting on one socket: replies that come back at once are not lost between two sockets.
    UdpSocket socket = UdpSocket::open();
    static_cast<void>(socket.enableBroadcast());
    static_cast<void>(socket.enablePacketInfo());
    // A simulator or another GVCP program on this host may hold the port on one address; share it.
    if (!socket.bind(endpoints.bind, true) &&
        !(endpoints.fallbackBind && socket.bind(*endpoints.fallbackBind, true))) {
        return store; // the port is taken: no replies can be collected
    }
    store.portWarning = sharedPortWarning(socket.fd(), endpoints.adapterIp);
    static_cast<void>(
        socket.sendTo(endpoints.destination, command, endpoints.interfaceIndex, endpoints.adapterIp));
    for (int read = 0; read < kDiscoveryReads && !stop.stop_requested(); ++read) {
        if (store.filled < store.slots.size()) {
            ReplyStore::Slot& slot = store.slots[store.filled];
            const Datagram datagram = socket.receive(slot);
            if (datagram.status == Datagram::Status::Error || datagram.truncated) {
                slot.fill(0);
                break;
            }
            if (datagram.status == Datagram::Status::Data) {
                if (endpoints.interfaceIndex == 0 || datagram.interfaceIndex == endpoints.interfaceIndex) {
                    ++store.filled;
                } else {
                    slot.fill(0); // answered on another adapter's interface
                }
            }
        }
        waiter.wait();
    }
    return store;
}

} // namespace wendal
