// A UDP socket over IPv4 with the few operations the producer needs; RAII through wire::UniqueFd.
#pragma once

#include "handles/status.h"
#include "wire/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <span>
#include <string>

namespace corvan {

// An IPv4 endpoint in host byte order.
struct Endpoint {
    uint32_t address{0};
    uint16_t port{0};
    bool operator==(const Endpoint&) const = default;
};

sockaddr_in toSockaddr(Endpoint e);
Endpoint fromSockaddr(const sockaddr_in& s);
std::string formatIp(uint32_t address);
// Parses dotted IPv4; false on anything else.
bool parseIp(const std::string& text, uint32_t& address);

class UdpSocket {
public:
    UdpSocket() = default;
    // Opens a datagram socket bound to `local` (port 0: any). `reuseAddress` lets several receivers share a
    // multicast group's port. Fails with Status::Error.
    [[nodiscard]] static Status open(Endpoint local, UdpSocket& out, bool reuseAddress = false);
    // Joins a multicast group on the adapter with address `adapterAddress`.
    Status joinGroup(uint32_t group, uint32_t adapterAddress);

    Status connect(Endpoint remote);
    Status enableBroadcast();
    Status sendTo(Endpoint remote, std::span<const uint8_t> data) const;
    // Sends out of the adapter with this index (IP_PKTINFO), so a limited broadcast leaves where it is meant
    // to.
    Status sendToVia(Endpoint remote, std::span<const uint8_t> data, int ifIndex) const;
    Status send(std::span<const uint8_t> data) const;
    // Waits up to `timeout` for one datagram; Status::Timeout when none came. `from` receives the sender.
    Status receive(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                   std::chrono::milliseconds timeout) const;
    // Waits until `deadline` for one datagram (spurious wake-ups absorbed); Status::Timeout at the deadline.
    Status receiveBefore(std::span<uint8_t> buffer, size_t& length, Endpoint& from,
                         std::chrono::steady_clock::time_point deadline) const;

    // With `on`, the socket keeps its port but the kernel discards every datagram for it (what was
    // queued already is discarded too): another reader, a packet-socket ring, takes the traffic.
    Status dropEverything(bool on);

    // Asks the kernel for `bytes` of receive buffer; gives what it granted (capped by net.core.rmem_max
    // unless the process may exceed it).
    size_t setReceiveBuffer(size_t bytes);
    // Datagrams the kernel dropped for this socket since it was opened (a full receive buffer).
    uint64_t kernelDrops() const;

    Endpoint localEndpoint() const;
    int fd() const { return fd_.get(); }
    bool valid() const { return fd_.valid(); }

private:
    wire::UniqueFd fd_;
};

} // namespace corvan
