// Non-blocking IPv4 UDP socket with the few options a camera needs (broadcast, destination info, buffers).
#pragma once

#include "net/ipv4.h"
#include "wire/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace camsim::net {

struct Datagram {
    size_t size{0};
    Endpoint source;
    uint32_t destination{0}; // address the datagram was sent to (needs enablePacketInfo)
    bool truncated{false};
};

// Setup calls throw std::system_error; the per-datagram calls report by their result.
class UdpSocket {
public:
    UdpSocket();

    void bind(const Endpoint& local, bool shareAddress);
    void enableBroadcast();
    void enablePacketInfo();
    void setSendBuffer(int bytes);
    void setDoNotFragment(bool on);
    void setMulticastInterface(uint32_t localAddress);
    // Fixes the peer of every send: the kernel then skips the route lookup per datagram.
    void connectTo(const Endpoint& peer);

    // False when the kernel refused the datagram (unreachable, too large, buffer full).
    [[nodiscard]] bool sendTo(const Endpoint& destination, std::span<const uint8_t> bytes) const;
    std::optional<Datagram> receive(std::span<uint8_t> buffer) const;
    Endpoint localEndpoint() const;

    int fd() const { return fd_.get(); }

private:
    wire::UniqueFd fd_;
};

} // namespace camsim::net
