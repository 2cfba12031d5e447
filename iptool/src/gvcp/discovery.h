// DISCOVERY_CMD on one adapter and the collection of its replies into a fixed store of 256-byte slots.
#pragma once

#include "gvcp/gvcp_packet.h"
#include "gvcp/poll_waiter.h"
#include "gvcp/request_id_counter.h"
#include "gvcp/udp_socket.h"

#include <array>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace wendal {

inline constexpr std::size_t kReplyStoreSlots = 128;
inline constexpr int kDiscoveryReads = 101;

struct ReplyStore {
    using Slot = gvcp::ReplySlot;
    std::vector<Slot> slots = std::vector<Slot>(kReplyStoreSlots, Slot{}); // zeroed
    std::size_t filled = 0;                                                // datagrams stored, at most 101
    std::string portWarning; // non-empty when another program shares the port, and replies may be missed
};

// Where one discovery listens and sends. On a real adapter the socket binds the GVCP port on every local
// address (broadcast replies reach no socket bound to a unicast address on Linux), the command leaves
// through the adapter's interface, and only datagrams that arrived on that interface are kept.
struct DiscoveryEndpoints {
    Endpoint bind; // local address and port of the socket
    // Tried when `bind` is taken (a local simulator holding the port on one address): then only unicast
    // replies can be collected.
    std::optional<Endpoint> fallbackBind;
    Endpoint destination;   // 255.255.255.255, the subnet broadcast, or a test peer
    int interfaceIndex = 0; // 0: any interface, no outgoing-interface choice
    Ipv4 adapterIp = 0;     // source address when an interface is given
};

// Sends one DISCOVERY_CMD and collects for 101 reads, each followed by a 10 ms wait. A datagram fills the
// next slot; an error other than would-block (an oversized datagram counts) ends the collection, and so does
// a stop request (a window that closes during its scan).
[[nodiscard]] ReplyStore DiscoverOnAdapter(const DiscoveryEndpoints& endpoints, RequestIdCounter& ids,
                                           PollWaiter& waiter, std::stop_token stop = {});

} // namespace wendal
